// Reduction of the circuit's network to the one impedance between its two terminals, by
// repeated series, parallel and delta-to-star rewrites of a working copy of the link lists,
// with nodal analysis for the connected networks that those rewrites cannot finish.
#pragma once

#include <array>

#include "sim/impedance/imp_element.h"

namespace qrx {

// The result pair that stands for an open circuit.
inline constexpr float kImpOpenResult = 1e37f;

using ImpElementTable = std::array<CImpElement, kImpElementSlots>;

// Fixed-size work tables; one object can be reused for every frequency point without
// allocating.
class ImpNetworkReducer {
public:
    // Reduces elements 1..n (n is clamped to 20) by their current impedances and link lists.
    // True when the rewrites reached a value; false with (1e37, 1e37) when they did not
    // (a terminal without links, no triangle left to rewrite, or the round limit reached).
    bool Reduce(const ImpElementTable& elements, int n, float& re, float& im);

    // Upper bound on the outer rounds (normalise, passes, final stage with star rewrites).
    static constexpr int kMaxOuterRounds = 64;

private:
    struct List {
        int count = 0;
        int end[kImpMaxLinks] = {};
    };
    struct Entry {
        float re = 0;
        float im = 0;
        List side[2]; // 0: left end, 1: right end
    };

    List& ListOf(int end) { return end > 0 ? t_[end].side[1] : t_[-end].side[0]; }
    bool Valid(int end);
    void Normalise(List& list);
    void NormaliseAll();
    void RemoveElementRefs(int k);
    void ReplaceEverywhere(int from, int to);
    void JoinMembers(const List& members, int k);
    void Empty(int k);
    bool Pass();
    void MergeSeries(int e, int eEnd, int m, int mJoint, int mFar);
    bool TrySeries(int e);
    bool TryParallel(int e);
    bool IsShorted(int e);
    void CloseLists();
    bool TriangleSearch();
    bool StarRewrite(int e, int d, int x);

    Entry t_[kImpElementSlots];
    int n_ = 0;
};

// True when the terminals are joined through the link lists and the elements 3..n at all
// (whatever their impedances).
bool TerminalsConnected(const ImpElementTable& elements, int n);

// The impedance between the terminals by nodal analysis of the current element impedances:
// elements with a part of magnitude 1e20 or more count as open, elements of exactly (0, 0)
// as shorts. False with (1e37, 1e37) when no path joins the terminals or the network is
// singular.
bool NodalImpedance(const ImpElementTable& elements, int n, float& re, float& im);

// Parallel combination of two impedances with the open (both parts >= 1e20) and short
// (both parts exactly 0) rules of the reduction.
void ParallelImpedance(float aRe, float aIm, float bRe, float bIm, float& re, float& im);

} // namespace qrx
