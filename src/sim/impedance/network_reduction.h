// Reduction of the circuit's network to the one impedance between its two terminals, by
// repeated series, parallel and delta-to-star rewrites of a working copy of the link lists,
// with nodal analysis for the connected networks that those rewrites cannot finish.
#pragma once

#include <array>
#include <cstdint>

#include "sim/impedance/imp_element.h"

namespace qrx {

// The result pair that stands for an open circuit.
inline constexpr float kImpOpenResult = 1e37f;

using ImpElementTable = std::array<CImpElement, kImpElementSlots>;

// One reduction written down as a straight program over the element impedances: the
// series, parallel, short and star steps that ImpNetworkReducer took, and where its value
// came from. Which steps the reducer takes follows from the link lists alone, apart from a
// star rewrite that meets a zero impedance sum; so one recording serves every frequency and
// every parameter set of the same wiring, and replaying it gives, bit for bit, the value the
// full reduction gives. Fixed size: recording and replaying never allocate.
class ImpReductionProgram {
public:
    enum class Op : uint8_t { Series, Parallel, Short, Star };
    enum class Outcome : uint8_t {
        None,    // nothing usable recorded: the full reduction must run every time
        Open,    // (1e37, 1e37) whatever the impedances
        Zero,    // (0, 0) whatever the impedances
        Element, // the impedance the steps leave in one element slot
    };
    struct Step {
        Op op;
        uint8_t a, b, c; // element slots
    };
    static constexpr int kMaxSteps = 512;

    void Clear()
    {
        count_ = 0;
        outcome_ = Outcome::None;
        result_ = 0;
        broken_ = false;
        full_ = false;
    }
    // Recording. A step past the capacity, or a step taken because of the values at hand,
    // breaks the program: it stays unusable until cleared.
    void Append(Op op, int a, int b = 0, int c = 0);
    void Break() { broken_ = true; }
    void Finish(Outcome outcome, int element = 0);

    bool Usable() const { return !broken_ && !full_ && outcome_ != Outcome::None; }
    // Unusable because of the values it was recorded with: other values may record well.
    bool BrokenByValues() const { return broken_; }
    Outcome outcome() const { return outcome_; }
    int size() const { return count_; }

    // Runs the steps on the impedances of element slots 0..20 (consumed) and gives the
    // circuit's impedance. False when the program is unusable or a star step meets a zero or
    // non-finite sum (the full reduction then goes another way): the caller reduces in full.
    bool Replay(float* re, float* im, float& outRe, float& outIm) const;

private:
    Step steps_[kMaxSteps];
    int count_ = 0;
    Outcome outcome_ = Outcome::None;
    int result_ = 0;
    bool broken_ = false; // a step taken because of the values
    bool full_ = false;   // more steps than the capacity
};

// Fixed-size work tables; one object can be reused for every frequency point without
// allocating.
class ImpNetworkReducer {
public:
    // Reduces elements 1..n (n is clamped to 20) by their current impedances and link lists.
    // True when the rewrites reached a value; false with (1e37, 1e37) when they did not
    // (a terminal without links, no triangle left to rewrite, or the round limit reached).
    // With `record`, the steps taken are written into it (cleared first); it is left
    // unusable when the rewrites did not reach a value.
    bool Reduce(const ImpElementTable& elements, int n, float& re, float& im, ImpReductionProgram* record = nullptr);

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

    void Record(ImpReductionProgram::Op op, int a, int b = 0, int c = 0)
    {
        if (record_) record_->Append(op, a, b, c);
    }

    Entry t_[kImpElementSlots];
    int n_ = 0;
    ImpReductionProgram* record_ = nullptr;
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
