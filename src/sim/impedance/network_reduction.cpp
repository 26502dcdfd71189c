/*
 * Finds the impedance of a circuit of two-ended elements between the right end of element 1 and
 * the left end of element 2; elements from 3 up carry the impedances. An end is a signed number,
 * -k for the left end of element k and k for its right, and each end has a list of the ends it
 * meets. The reducer copies the element table into t_, then rewrites shorts, series pairs,
 * parallel pairs and triangles there until one element is left. It can record the value steps, so
 * that the recording repeats the arithmetic for other impedances on the same links without
 * searching again. The nodal solver works separately from the table: it merges linked ends into
 * nodes and solves for the voltage that a unit current produces.
 */
#include "sim/impedance/network_reduction.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>

namespace qrx {

namespace {

// A part of an impedance at or above this value counts as not conducting. An element absorbed by a
// parallel step is set to it as well.
constexpr float kHuge = 1e20f;

// Both parts must reach the limit. An impedance with one huge part still goes through the full
// arithmetic of ParallelImpedance.
bool IsOpen(float re, float im) { return re >= kHuge && im >= kHuge; }
bool IsShort(float re, float im) { return re == 0 && im == 0; }

template <class L>
bool Contains(const L& list, int end)
{
    for (int i = 0; i < list.count; ++i)
        if (list.end[i] == end) return true;
    return false;
}

// The order of the remaining entries is kept, and the entry after i moves into position i, so a
// loop that removes must look at i again before stepping on.
template <class L>
void RemoveAt(L& list, int i)
{
    for (int j = i + 1; j < list.count; ++j) list.end[j - 1] = list.end[j];
    --list.count;
}

template <class L>
void RemoveValue(L& list, int end)
{
    for (int i = 0; i < list.count;) {
        if (list.end[i] == end) RemoveAt(list, i);
        else ++i;
    }
}

// Adds `end` unless it is already there; a full list drops it.
template <class L>
void Add(L& list, int end)
{
    if (list.count >= kImpMaxLinks || Contains(list, end)) return;
    list.end[list.count++] = end;
}

// Keeps a count from the element table within the capacity of a List, so the loops that copy or
// walk the links stay bounded.
int ClampCount(int count) { return std::clamp(count, 0, kImpMaxLinks); }

} // namespace

// Computes a*b/(a+b) by multiplying with the conjugate of the sum. For a = 100 and b = -100i the
// sum is 100-100i, d is 20000 and the product is -10000i, which gives 50-50i. The inputs are taken
// by value, so re and im may be the same variables as an input; the reducer relies on that.
void ParallelImpedance(float aRe, float aIm, float bRe, float bIm, float& re, float& im)
{
    // Shorts are tested before opens, so a short beside an open gives zero.
    if (IsShort(aRe, aIm) || IsShort(bRe, bIm)) {
        re = 0;
        im = 0;
        return;
    }
    if (IsOpen(bRe, bIm)) {
        re = aRe;
        im = aIm;
        return;
    }
    if (IsOpen(aRe, aIm)) {
        re = aRe < kHuge ? aRe : (bRe < kHuge ? bRe : aRe);
        im = aIm < kHuge ? aIm : (bIm < kHuge ? bIm : aIm);
        return;
    }
    // Double precision: the guard values 1e20 would overflow a float when squared.
    const double sRe = double(aRe) + bRe;
    const double sIm = double(aIm) + bIm;
    const double d = sRe * sRe + sIm * sIm;
    const double pRe = double(aRe) * bRe - double(aIm) * bIm;
    const double pIm = double(aRe) * bIm + double(aIm) * bRe;
    const double num = sRe * pIm - sIm * pRe;
    if (d > 0) {
        re = static_cast<float>((sRe * pRe + sIm * pIm) / d);
        im = static_cast<float>(num / d);
    } else {
        // The two impedances cancel, as 50i and -50i do: the sum is zero and the quotient has no
        // finite value. That pair gives kHuge for the real part and 0 for the imaginary part.
        re = kHuge;
        im = num > 0 ? kHuge : num < 0 ? -kHuge : 0.0f;
    }
}

// An end is in use when its element number is within 1 to n_ and its own list is not empty.
// Emptying an element's lists is therefore enough to take it out of the network, even while other
// lists still name it.
bool ImpNetworkReducer::Valid(int end)
{
    if (end == 0 || end < -n_ || end > n_) return false;
    return ListOf(end).count > 0;
}

// Drops repeated entries and entries naming ends no longer in use. It removes only while at least
// two entries are present, so it never empties a list; what Valid says about other ends therefore
// stays the same while NormaliseAll goes through them. The scan starts afresh after each removal
// because the positions have shifted.
void ImpNetworkReducer::Normalise(List& l)
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (int i = 0; i + 1 < l.count && !changed; ++i) {
            if (!Valid(l.end[i])) {
                RemoveAt(l, i);
                changed = true;
                break;
            }
            for (int j = i + 1; j < l.count; ++j) {
                if (l.end[j] == l.end[i] || !Valid(l.end[j])) {
                    RemoveAt(l, j);
                    changed = true;
                    break;
                }
            }
        }
    }
}

void ImpNetworkReducer::NormaliseAll()
{
    for (int k = 1; k <= n_; ++k) {
        Normalise(t_[k].side[0]);
        Normalise(t_[k].side[1]);
    }
}

void ImpNetworkReducer::RemoveElementRefs(int k)
{
    for (int j = 0; j <= n_; ++j)
        for (List& l : t_[j].side) {
            RemoveValue(l, k);
            RemoveValue(l, -k);
        }
}

// The old entries are removed before the new one is added, so even a full list has room for `to`,
// and Add keeps it from appearing twice.
void ImpNetworkReducer::ReplaceEverywhere(int from, int to)
{
    for (int j = 0; j <= n_; ++j)
        for (List& l : t_[j].side) {
            bool had = false;
            for (int i = 0; i < l.count;) {
                if (l.end[i] == from) {
                    RemoveAt(l, i);
                    had = true;
                } else {
                    ++i;
                }
            }
            if (had) Add(l, to);
        }
}

// Joins the members of `members` (other than element k's ends) to each other; only ends
// still in use (non-empty list) take new entries.
void ImpNetworkReducer::JoinMembers(const List& members, int k)
{
    // The ends in use are picked before the references to k go. An end whose list named only k
    // would otherwise look unused, and would lose its tie to the rest of the node.
    List live;
    for (int i = 0; i < members.count; ++i) {
        const int a = members.end[i];
        if (a == 0 || a == k || a == -k || a < -n_ || a > n_) continue;
        if (ListOf(a).count > 0) Add(live, a);
    }
    RemoveElementRefs(k);
    for (int i = 0; i < live.count; ++i)
        for (int j = 0; j < live.count; ++j)
            if (i != j) Add(ListOf(live.end[i]), live.end[j]);
}

void ImpNetworkReducer::Empty(int k)
{
    t_[k].side[0].count = 0;
    t_[k].side[1].count = 0;
}

// Element e is shorted when its two ends lie on one node. That shows as e's right end in its left
// list, as an end present in both lists, or as a member of the right list whose own list shares an
// end with the left list. For example, if end 5 stands in both lists of element 3, both ends of 3
// meet there.
bool ImpNetworkReducer::IsShorted(int e)
{
    const List& lt = t_[e].side[0];
    const List& rt = t_[e].side[1];
    if (Contains(lt, e)) return true;
    for (int i = 0; i < lt.count; ++i)
        if (Contains(rt, lt.end[i])) return true;
    for (int j = 0; j < rt.count; ++j) {
        const int b = rt.end[j];
        if (b == 0 || b < -n_ || b > n_) continue;
        const List& lb = ListOf(b);
        for (int i = 0; i < lt.count; ++i)
            if (Contains(lb, lt.end[i])) return true;
    }
    return false;
}

// Element e's end `eEnd` meets only element m's end `mJoint`, and that end meets only e's:
// the two are one element from e's other end to m's far end `mFar`, which e's end takes over.
void ImpNetworkReducer::MergeSeries(int e, int eEnd, int m, int mJoint, int mFar)
{
    Record(ImpReductionProgram::Op::Series, e, m);
    t_[e].re += t_[m].re;
    t_[e].im += t_[m].im;
    // Copied before Empty(m) clears it: these are the connections that e's end inherits.
    List far = ListOf(mFar);
    Empty(m);
    // eEnd is about to stand for m's far node, so its old mentions must go before
    // ReplaceEverywhere writes the new ones.
    for (int j = 0; j <= n_; ++j)
        for (List& l : t_[j].side) {
            RemoveValue(l, mJoint);
            RemoveValue(l, eEnd);
        }
    ReplaceEverywhere(mFar, eEnd);
    // The list is rebuilt from the far end's members, leaving out eEnd itself and the joint that
    // has vanished.
    List& mine = ListOf(eEnd);
    mine.count = 0;
    for (int i = 0; i < far.count; ++i) {
        const int a = far.end[i] == mFar ? eEnd : far.end[i];
        if (a != eEnd && a != mJoint) Add(mine, a);
    }
}

// A joint is in series only if each of the two ends lists just the other; a third member would be
// a branch. With 3 = 100 and 4 = -50i joined that way, element 3 becomes 100-50i and 4 is emptied.
// The case of e's left end on m's right end is not tested here, because it is the first case when
// seen from m.
bool ImpNetworkReducer::TrySeries(int e)
{
    const List& lt = t_[e].side[0];
    const List& rt = t_[e].side[1];
    // Elements 1 and 2 are the terminals and must not be absorbed, so a partner has to be numbered
    // 3 or higher.
    auto user = [&](int m) { return m >= 3 && m <= n_ && m != e; };

    if (rt.count == 1 && rt.end[0] < 0) {
        const int m = -rt.end[0];
        if (user(m) && t_[m].side[0].count == 1 && t_[m].side[0].end[0] == e) {
            MergeSeries(e, e, m, -m, m); // e then m
            return true;
        }
    }
    if (rt.count == 1 && rt.end[0] > 0) {
        const int m = rt.end[0];
        if (user(m) && t_[m].side[1].count == 1 && t_[m].side[1].end[0] == e) {
            MergeSeries(e, e, m, m, -m); // e then m turned round
            return true;
        }
    }
    if (lt.count == 1 && lt.end[0] < 0) {
        const int m = -lt.end[0];
        if (user(m) && t_[m].side[0].count == 1 && t_[m].side[0].end[0] == -e) {
            MergeSeries(e, -e, m, -m, m); // m turned round, then e
            return true;
        }
    }
    return false;
}

// Looks for an element with one end in e's left node and the other in its right node, merges its
// impedance into e and moves its connections over. The lists need not name every end of a node, so
// the search also follows the lists of e's neighbours one link further.
bool ImpNetworkReducer::TryParallel(int e)
{
    List& lt = t_[e].side[0];
    List& rt = t_[e].side[1];
    auto user = [&](int k) { return k >= 3 && k <= n_ && k != e; };
    auto usable = [&](int end) { return end != 0 && end != e && end != -e && end >= -n_ && end <= n_; };

    int found = 0;     // the element between e's two nodes
    int endAtLeft = 0; // its end in e's left node
    for (int i = 0; i < lt.count && !found; ++i) {
        const int x = lt.end[i];
        if (!usable(x)) continue;
        for (int j = 0; j < rt.count && !found; ++j) {
            const int y = rt.end[j];
            if (!usable(y)) continue;
            const List& lx = ListOf(x);
            const List& ly = ListOf(y);
            // The direct case: both ends of one element stand in e's own lists, on opposite sides.
            if (x == -y && user(std::abs(x))) {
                found = std::abs(x);
                endAtLeft = x;
                break;
            }
            // One link further: m is listed by x and its other end by y. For element 3 beside 4
            // between the terminals, x = 1 lists -4 and y = -2 lists 4, so 4 is found with -4 as
            // its end in the left node.
            for (int a = 0; a < lx.count && !found; ++a) {
                const int m = lx.end[a];
                if (usable(m) && user(std::abs(m)) && Contains(ly, -m)) {
                    found = std::abs(m);
                    endAtLeft = m;
                }
            }
            // Here y's list names the right end of z, and z's left end lists e's left end itself,
            // so z bridges the nodes although x's list did not lead to it.
            if (!found && x < 0) {
                for (int b = 0; b < ly.count && !found; ++b) {
                    const int z = ly.end[b];
                    if (z > 0 && user(z) && Contains(t_[z].side[0], -e)) {
                        found = z;
                        endAtLeft = -z;
                    }
                }
            }
            // Last, m is listed by x and its other end lists e's right end directly.
            for (int a = 0; a < lx.count && !found; ++a) {
                const int m = lx.end[a];
                if (!usable(m) || !user(std::abs(m))) continue;
                if (m < 0 && Contains(t_[-m].side[1], e)) {
                    found = -m;
                    endAtLeft = m;
                } else if (m > 0 && Contains(t_[m].side[0], e)) {
                    found = m;
                    endAtLeft = m;
                }
            }
        }
    }
    if (!found) return false;

    const int X = found;
    const int endAtRight = -endAtLeft;
    Record(ImpReductionProgram::Op::Parallel, e, X);
    const bool wasOpen = IsOpen(t_[X].re, t_[X].im);
    ParallelImpedance(t_[e].re, t_[e].im, t_[X].re, t_[X].im, t_[e].re, t_[e].im);
    if (!wasOpen) {
        t_[X].re = kHuge;
        t_[X].im = kHuge;
    }
    // X's connections move onto e's matching ends.
    const List atLeft = ListOf(endAtLeft);
    const List atRight = ListOf(endAtRight);
    Empty(X);
    // An end of X listed by its own other end, or by e's far end, ties e's two nodes
    // together: that stays as a link between e's ends, which the next pass finds shorted.
    auto moved = [&](int a, int here) {
        if (a == endAtLeft) return here == -e ? 0 : -e;
        if (a == endAtRight) return here == e ? 0 : e;
        if (a == here) return 0;
        return a;
    };
    bool tied = false;
    for (int i = 0; i < atLeft.count; ++i) {
        const int a = moved(atLeft.end[i], -e);
        if (a == e) tied = true;
        else if (a != 0) Add(lt, a);
    }
    for (int i = 0; i < atRight.count; ++i) {
        const int a = moved(atRight.end[i], e);
        if (a == -e) tied = true;
        else if (a != 0) Add(rt, a);
    }
    ReplaceEverywhere(endAtLeft, -e);
    ReplaceEverywhere(endAtRight, e);
    // The replacements may have written e's ends into their own lists, and an end must not list
    // itself.
    RemoveValue(lt, -e);
    RemoveValue(rt, e);
    if (tied) {
        Add(lt, e);
        Add(rt, -e);
    }
    return true;
}

// Runs one sweep of the simple rewrites over the elements and tells whether any was made. Removing
// a dangling element or merging a series pair changes the lists around other elements, so the
// sweep then restarts from element 3 with normalised lists. The guard bounds the number of
// restarts.
bool ImpNetworkReducer::Pass()
{
    bool changed = false;
    int guard = 0;
restart:
    if (++guard > 4 * kImpElementSlots) return changed;
    NormaliseAll();
    for (int e = 3; e <= n_; ++e) {
        List& lt = t_[e].side[0];
        List& rt = t_[e].side[1];
        if (lt.count == 0 && rt.count == 0) continue;
        if (lt.count == 0 || rt.count == 0) {
            // Dangling: one end leads nowhere, so the element carries no current.
            const List other = lt.count ? lt : rt;
            // The list was copied first because Empty clears it. No step is recorded, since
            // dropping the element alters no impedance; its former neighbours are joined so that
            // their node stays whole without it.
            Empty(e);
            JoinMembers(other, e);
            changed = true;
            goto restart;
        }
        if (IsShorted(e)) {
            // Both nodes are really one, so the members of both lists are gathered and joined once
            // e is gone.
            List both = lt;
            for (int i = 0; i < rt.count; ++i) Add(both, rt.end[i]);
            Record(ImpReductionProgram::Op::Short, e);
            t_[e].re = 0;
            t_[e].im = 0;
            Empty(e);
            JoinMembers(both, e);
            changed = true;
            continue;
        }
        if (TrySeries(e)) {
            changed = true;
            goto restart;
        }
        if (TryParallel(e)) changed = true;
    }
    return changed;
}

// Makes the members of each list name one another, since the triangle search looks only at direct
// entries. Ends with empty lists are passed over, so elements already reduced away do not come
// back.
void ImpNetworkReducer::CloseLists()
{
    for (int k = 1; k <= n_; ++k) {
        for (int s = 0; s < 2; ++s) {
            const List l = t_[k].side[s];
            for (int i = 0; i < l.count; ++i) {
                const int a = l.end[i];
                if (a == 0 || a == k || a == -k || a < -n_ || a > n_) continue;
                List& la = ListOf(a);
                if (la.count == 0) continue;
                for (int j = 0; j < l.count; ++j) {
                    const int b = l.end[j];
                    if (j == i || b == a || b == 0 || b == k || b == -k || b < -n_ || b > n_) continue;
                    Add(la, b);
                }
            }
        }
    }
    NormaliseAll();
}

// Replaces the triangle of e, D and X by a star with a new centre node. Corner A holds e's left
// end and d, corner B e's right end and x, corner C X's right end and D's other end. Each arm is
// the product of the two sides meeting at its corner, divided by the sum: with e = 10, D = 20 and
// X = 30, e becomes 200/60 = 3.33, D 600/60 = 10 and X 300/60 = 5.
bool ImpNetworkReducer::StarRewrite(int e, int d, int x)
{
    const int D = std::abs(d);
    const int X = -x;
    const int od = -d;
    const int ends[6] = {-e, e, -X, X, d, od};
    auto isTriangleEnd = [&](int a) {
        for (int t : ends)
            if (a == t) return true;
        return false;
    };

    // The impedances first: a zero sum leaves the triangle as it is.
    const std::complex<double> za(t_[e].re, t_[e].im), zb(t_[D].re, t_[D].im), zc(t_[X].re, t_[X].im);
    const std::complex<double> sum = za + zb + zc;
    if (std::abs(sum) == 0 || !std::isfinite(std::abs(sum))) {
        // The search goes on elsewhere because of these values: a recording of it would not
        // hold for others.
        if (record_) record_->Break();
        return false;
    }
    Record(ImpReductionProgram::Op::Star, e, D, X);

    // The outside members of the three corners: what the corner ends list, and whoever lists
    // a corner end.
    List corner[3];
    const int cornerEnds[3][2] = {{-e, d}, {e, x}, {X, od}};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 2; ++k) {
            const List& l = ListOf(cornerEnds[c][k]);
            for (int i = 0; i < l.count; ++i) {
                const int a = l.end[i];
                if (!isTriangleEnd(a) && Valid(a)) Add(corner[c], a);
            }
        }
        // Links may be noted on one side only, so ends that list a corner are gathered too. All of
        // this must happen before the triangle's lists are cleared below.
        for (int j = 1; j <= n_; ++j)
            for (int s = 0; s < 2; ++s) {
                const int a = s ? j : -j;
                if (isTriangleEnd(a) || t_[j].side[s].count == 0) continue;
                if (Contains(t_[j].side[s], cornerEnds[c][0]) || Contains(t_[j].side[s], cornerEnds[c][1]))
                    Add(corner[c], a);
            }
    }

    for (int t : ends) {
        ListOf(t).count = 0;
    }
    for (int j = 0; j <= n_; ++j)
        for (List& l : t_[j].side)
            for (int t : ends) RemoveValue(l, t);

    // e's left end keeps corner A, X's right end takes corner B, D's other end keeps C.
    const int keep[3] = {-e, X, od};
    for (int c = 0; c < 3; ++c) {
        ListOf(keep[c]) = corner[c];
        // Each outside member also lists the kept end, so the links stay two-way.
        for (int i = 0; i < corner[c].count; ++i) Add(ListOf(corner[c].end[i]), keep[c]);
    }
    // The new centre: e's right end, X's left end and D's end d.
    List& le = ListOf(e);
    List& lx = ListOf(x);
    List& ld = ListOf(d);
    Add(le, x);
    Add(le, d);
    Add(lx, e);
    Add(lx, d);
    Add(ld, e);
    Add(ld, x);

    auto store = [&](int k, std::complex<double> z) {
        t_[k].re = static_cast<float>(z.real());
        t_[k].im = static_cast<float>(z.imag());
    };
    // The three results use the copies za, zb and zc, so storing one does not disturb the next.
    store(e, za * zb / sum);
    store(D, zb * zc / sum);
    store(X, za * zc / sum);
    return true;
}

// For each element e it takes d from the left node and the left end x of another element from the
// right node; the triangle closes if that element's right end lists D's other end. Terminal ends
// are skipped because elements 1 and 2 are not sides. After a rewrite the search moves on to the
// next e, as e's lists have changed.
bool ImpNetworkReducer::TriangleSearch()
{
    bool any = false;
    for (int e = 3; e <= n_; ++e) {
        const List& lt = t_[e].side[0];
        const List& rt = t_[e].side[1];
        if (lt.count == 0 || rt.count == 0) continue;
        bool done = false;
        for (int i = 0; i < lt.count && !done; ++i) {
            const int d = lt.end[i];
            if (d == 0 || d == 1 || d == -2 || d == e || d == -e) continue;
            const int D = std::abs(d);
            if (D < 3 || D > n_) continue;
            for (int j = 0; j < rt.count && !done; ++j) {
                const int x = rt.end[j];
                if (x == 0 || x == 1 || x == -2 || x == e || x == -e || x == d || x == -d) continue;
                if (x >= 0) continue;
                const int X = -x;
                if (X < 3 || X > n_ || X == D) continue;
                if (!Contains(t_[X].side[1], -d)) continue;
                if (StarRewrite(e, d, x)) {
                    any = true;
                    done = true;
                }
            }
        }
    }
    return any;
}

// Returns true when the network came down to zero or to a single element. Otherwise it returns
// false with both parts at kImpOpenResult. The table is only read; all rewriting happens in t_.
// When a recording is wanted, it is cleared at the start and given its outcome on every way out.
bool ImpNetworkReducer::Reduce(const ImpElementTable& elements, int n, float& re, float& im,
                               ImpReductionProgram* record)
{
    record_ = record;
    if (record_) record_->Clear();
    using Outcome = ImpReductionProgram::Outcome;
    auto finish = [&](Outcome outcome, int element = 0) {
        if (record_) record_->Finish(outcome, element);
        // The pointer belongs to the caller and is dropped here, so the reducer does not hold it
        // beyond the call.
        record_ = nullptr;
        return outcome != Outcome::None;
    };
    n_ = std::clamp(n, 0, kImpMaxElementCount);
    for (int k = 0; k < kImpElementSlots; ++k) t_[k] = Entry{};
    for (int k = 0; k <= n_; ++k) {
        const CImpElement& el = elements[k];
        Entry& t = t_[k];
        t.re = el.m_fZRe;
        t.im = el.m_fZIm;
        t.side[0].count = ClampCount(el.m_nLeftCount);
        t.side[1].count = ClampCount(el.m_nRightCount);
        // The table's lists start at index 1, the working lists at 0.
        for (int i = 0; i < t.side[0].count; ++i) t.side[0].end[i] = el.m_nLeft[i + 1];
        for (int i = 0; i < t.side[1].count; ++i) t.side[1].end[i] = el.m_nRight[i + 1];
    }
    // Every link is two-way: an end listed by another lists it back.
    for (int k = 1; k <= n_; ++k)
        for (int s = 0; s < 2; ++s) {
            const int self = s ? k : -k;
            const List l = t_[k].side[s];
            for (int i = 0; i < l.count; ++i) {
                const int r = l.end[i];
                if (r != 0 && r != self && r >= -n_ && r <= n_) Add(ListOf(r), self);
            }
        }
    re = kImpOpenResult;
    im = kImpOpenResult;
    if (n_ < 2) return finish(Outcome::None);
    NormaliseAll();
    if (t_[1].side[1].count == 0 || t_[2].side[0].count == 0) return finish(Outcome::None);
    // The terminals are linked directly, which shorts out whatever else is connected.
    if (Contains(t_[1].side[1], -2)) {
        re = 0;
        im = 0;
        return finish(Outcome::Zero);
    }

    // Simple rewrites run until a pass changes nothing or the guard ends them. If more than one
    // element is left, a triangle is turned into a star, which may open new series and parallel
    // pairs for the next round. Without a triangle to rewrite, the reduction gives up.
    for (int round = 0; round < kMaxOuterRounds; ++round) {
        NormaliseAll();
        for (int guard = 0; guard <= kImpElementSlots && Pass(); ++guard) {}
        int remaining = 0;
        int last = 0;
        for (int e = 3; e <= n_; ++e) {
            if (t_[e].side[0].count && t_[e].side[1].count) {
                ++remaining;
                last = e;
            }
        }
        if (remaining == 0) {
            re = 0;
            im = 0;
            return finish(Outcome::Zero);
        }
        // The last element has taken in the values of all those merged into it, so its impedance
        // is the result.
        if (remaining == 1) {
            re = t_[last].re;
            im = t_[last].im;
            return finish(Outcome::Element, last);
        }
        CloseLists();
        if (!TriangleSearch()) return finish(Outcome::None);
    }
    return finish(Outcome::None);
}

// A step beyond kMaxSteps is dropped and full_ is set, since a shortened recording would give a
// wrong value. Element numbers are stored in one byte, so they must not exceed 255.
void ImpReductionProgram::Append(Op op, int a, int b, int c)
{
    if (count_ >= kMaxSteps) {
        full_ = true;
        return;
    }
    steps_[count_++] = Step{op, uint8_t(a), uint8_t(b), uint8_t(c)};
}

void ImpReductionProgram::Finish(Outcome outcome, int element)
{
    outcome_ = outcome;
    result_ = element;
}

// Repeats the recorded steps on re and im, which are indexed by element number and overwritten, so
// they must be filled anew for each call. This works for other impedances because series, parallel
// and short steps are chosen from the links alone. On false, outRe and outIm are left as they
// were.
bool ImpReductionProgram::Replay(float* re, float* im, float& outRe, float& outIm) const
{
    if (!Usable()) return false;
    // Each step does the arithmetic of the reducer's rewrite, in the same precision.
    for (int i = 0; i < count_; ++i) {
        const Step& s = steps_[i];
        switch (s.op) {
        case Op::Series:
            re[s.a] += re[s.b];
            im[s.a] += im[s.b];
            break;
        case Op::Parallel: {
            const bool wasOpen = IsOpen(re[s.b], im[s.b]);
            ParallelImpedance(re[s.a], im[s.a], re[s.b], im[s.b], re[s.a], im[s.a]);
            if (!wasOpen) {
                re[s.b] = kHuge;
                im[s.b] = kHuge;
            }
            break;
        }
        case Op::Short:
            re[s.a] = 0;
            im[s.a] = 0;
            break;
        case Op::Star: {
            const std::complex<double> za(re[s.a], im[s.a]), zb(re[s.b], im[s.b]), zc(re[s.c], im[s.c]);
            const std::complex<double> sum = za + zb + zc;
            // With these values the reducer would have refused this star and gone on differently,
            // so the remaining steps do not apply.
            if (std::abs(sum) == 0 || !std::isfinite(std::abs(sum))) return false;
            const std::complex<double> e = za * zb / sum, d = zb * zc / sum, x = za * zc / sum;
            re[s.a] = static_cast<float>(e.real());
            im[s.a] = static_cast<float>(e.imag());
            re[s.b] = static_cast<float>(d.real());
            im[s.b] = static_cast<float>(d.imag());
            re[s.c] = static_cast<float>(x.real());
            im[s.c] = static_cast<float>(x.imag());
            break;
        }
        }
    }
    switch (outcome_) {
    case Outcome::Open:
        outRe = kImpOpenResult;
        outIm = kImpOpenResult;
        return true;
    case Outcome::Zero:
        outRe = 0;
        outIm = 0;
        return true;
    case Outcome::Element:
        outRe = re[result_];
        outIm = im[result_];
        return true;
    case Outcome::None: break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// Nodes of the circuit's own link lists (before any rewrite).

namespace {

constexpr int kEnds = 2 * kImpElementSlots;

// Maps the signed ends to array positions: -3 goes to 6 and 3 to 7.
int EndIndex(int end) { return 2 * std::abs(end) + (end > 0 ? 1 : 0); }

// Disjoint sets over the ends: two ends are on the same node when Find gives the same root. A
// later Join can change a root, so roots may be stored only once all joins are done.
struct Nodes {
    int parent[kEnds];
    Nodes()
    {
        for (int i = 0; i < kEnds; ++i) parent[i] = i;
    }
    // Shortens the path while climbing by pointing each visited entry at its grandparent.
    int Find(int i)
    {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(int a, int b) { parent[Find(a)] = Find(b); }
};

// Joins every end with the ends its list names.
void JoinLinks(const ImpElementTable& elements, int n, Nodes& nodes)
{
    for (int k = 1; k <= n; ++k) {
        const CImpElement& el = elements[k];
        const int lc = ClampCount(el.m_nLeftCount);
        const int rc = ClampCount(el.m_nRightCount);
        // A link noted on one side is enough here, because joining sets works both ways.
        for (int i = 1; i <= lc; ++i) {
            const int r = el.m_nLeft[i];
            if (r != 0 && r >= -n && r <= n) nodes.Join(EndIndex(-k), EndIndex(r));
        }
        for (int i = 1; i <= rc; ++i) {
            const int r = el.m_nRight[i];
            if (r != 0 && r >= -n && r <= n) nodes.Join(EndIndex(k), EndIndex(r));
        }
    }
}

// Wider than IsOpen: one huge or non-finite part of either sign is enough to keep the element out
// of the nodal equations.
bool Blocking(float re, float im)
{
    return !std::isfinite(re) || !std::isfinite(im) || std::fabs(re) >= kHuge || std::fabs(im) >= kHuge;
}

} // namespace

// Checks the wiring alone: each element from 3 up joins its two nodes whatever its impedance, even
// if it is open.
bool TerminalsConnected(const ImpElementTable& elements, int n)
{
    n = std::clamp(n, 0, kImpMaxElementCount);
    if (n < 2) return false;
    Nodes nodes;
    JoinLinks(elements, n, nodes);
    for (int k = 3; k <= n; ++k) nodes.Join(EndIndex(-k), EndIndex(k));
    return nodes.Find(EndIndex(1)) == nodes.Find(EndIndex(-2));
}

// Solves the node equations for the impedance between the terminals, with element 2's left end as
// ground. It needs no series or parallel structure, so it also handles networks the rewrites
// cannot finish. On false both parts hold kImpOpenResult.
bool NodalImpedance(const ImpElementTable& elements, int n, float& re, float& im)
{
    re = kImpOpenResult;
    im = kImpOpenResult;
    n = std::clamp(n, 0, kImpMaxElementCount);
    if (n < 2) return false;
    Nodes nodes;
    JoinLinks(elements, n, nodes);
    // A zero impedance has no finite admittance, so its two ends become one node instead of a
    // branch.
    for (int k = 3; k <= n; ++k)
        if (IsShort(elements[k].m_fZRe, elements[k].m_fZIm)) nodes.Join(EndIndex(-k), EndIndex(k));

    const int source = nodes.Find(EndIndex(1));
    const int ground = nodes.Find(EndIndex(-2));
    if (source == ground) {
        re = 0;
        im = 0;
        return true;
    }

    // Which nodes the conducting elements tie to the ground node.
    Nodes reach;
    int branchA[kImpElementSlots], branchB[kImpElementSlots];
    std::complex<double> branchY[kImpElementSlots];
    int branches = 0;
    for (int k = 3; k <= n; ++k) {
        const CImpElement& el = elements[k];
        if (IsShort(el.m_fZRe, el.m_fZIm) || Blocking(el.m_fZRe, el.m_fZIm)) continue;
        const int a = nodes.Find(EndIndex(-k));
        const int b = nodes.Find(EndIndex(k));
        // Both ends on one node: no voltage stands across the element, so it carries no current.
        if (a == b) continue;
        branchA[branches] = a;
        branchB[branches] = b;
        branchY[branches] = 1.0 / std::complex<double>(el.m_fZRe, el.m_fZIm);
        ++branches;
        reach.Join(a, b);
    }
    // No conducting path leads from one terminal to the other, so the result stays open.
    if (reach.Find(source) != reach.Find(ground)) return false;

    // Number the nodes of ground's part, ground itself excluded.
    int index[kEnds];
    int unknowns = 0;
    // Nodes outside ground's part keep -1 and stay out of the matrix; with no tie to ground their
    // voltage would be undetermined and the matrix singular. Ground keeps -1 too, as its voltage
    // is fixed at zero.
    for (int i = 0; i < kEnds; ++i) index[i] = -1;
    for (int i = 0; i < kEnds; ++i) {
        const int node = nodes.Find(i);
        if (node == ground || index[node] >= 0) continue;
        if (reach.Find(node) == reach.Find(ground)) index[node] = unknowns++;
    }

    std::complex<double> a[kEnds][kEnds + 1] = {};
    for (int b = 0; b < branches; ++b) {
        const int p = index[branchA[b]];
        const int q = index[branchB[b]];
        const std::complex<double> y = branchY[b];
        // A branch adds its admittance to the diagonal of both its nodes and subtracts it between
        // them. If one end is ground, only the other node's diagonal is touched.
        if (p >= 0) a[p][p] += y;
        if (q >= 0) a[q][q] += y;
        if (p >= 0 && q >= 0) {
            a[p][q] -= y;
            a[q][p] -= y;
        }
    }
    // Not -1 here: source differs from ground and was just found to be in its part.
    const int src = index[source];
    a[src][unknowns] = 1.0; // one ampere into the left terminal

    // Gaussian elimination with partial pivoting.
    double scale = 0;
    for (int r = 0; r < unknowns; ++r)
        for (int c = 0; c < unknowns; ++c) scale = std::max(scale, std::abs(a[r][c]));
    // The admittances can cancel completely: 50i and -50i side by side between the terminals give
    // -0.02i and 0.02i, which add up to zero.
    if (scale == 0) return false;
    for (int c = 0; c < unknowns; ++c) {
        int pivot = c;
        for (int r = c + 1; r < unknowns; ++r)
            if (std::abs(a[r][c]) > std::abs(a[pivot][c])) pivot = r;
        // The limit is relative to the largest entry, so it holds for small and large admittances
        // alike. A pivot below it means the equations have no usable single solution.
        if (std::abs(a[pivot][c]) <= scale * 1e-15) return false;
        if (pivot != c)
            for (int k = c; k <= unknowns; ++k) std::swap(a[c][k], a[pivot][k]);
        for (int r = c + 1; r < unknowns; ++r) {
            const std::complex<double> f = a[r][c] / a[c][c];
            if (f == 0.0) continue;
            for (int k = c; k <= unknowns; ++k) a[r][k] -= f * a[c][k];
        }
    }
    std::complex<double> v[kEnds];
    // Back substitution from the last row up; each row needs the voltages already found below it.
    for (int r = unknowns - 1; r >= 0; --r) {
        std::complex<double> s = a[r][unknowns];
        for (int k = r + 1; k < unknowns; ++k) s -= a[r][k] * v[k];
        v[r] = s / a[r][r];
    }
    // With one ampere flowing in and ground at zero, the source voltage equals the impedance in
    // ohms: a single 100 ohm element gives 1/0.01 = 100.
    const std::complex<double> z = v[src];
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag())) return false;
    re = static_cast<float>(z.real());
    im = static_cast<float>(z.imag());
    return true;
}

} // namespace qrx
