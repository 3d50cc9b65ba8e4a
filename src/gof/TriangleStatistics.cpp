/*
 * Finds the triangles of a signed skeleton and gathers sign, triad and shared-partner counts in
 * one pass. triangleStatistics ranks the vertices, stores each edge in the row of its lower-ranked
 * end, then joins the row of each vertex with the rows of its neighbours through a mark array.
 * Each triangle found updates the sign tally and the per-edge partner counts and goes to
 * countTriads, which expands it into directed ties with dyadTies. The partner counts become
 * histograms only after the last triangle, and balanceRatio works on the finished tally.
 */
#include "gof/TriangleStatistics.h"

#include <limits>

namespace korvane {
namespace gof {

namespace {

// One directed tie of a dyad of a triangle, between positions 0..2.
struct TriadTie {
    int from, to, sign;
};

// The directed ties of skeleton edge e between the triangle's vertices at
// positions p (vertex x) and q; count is 1 or 2.
int dyadTies(const SkeletonEdge& e, std::uint32_t x, int p, int q, TriadTie* out) {
    // p is the position of vertex x, which is e.a or e.b.
    const bool xIsA = e.a == x;
    // The signs are stored by the ends a and b, so the positions are matched to those ends first:
    // with x = e.b, p = 1 and q = 2, a tie from a to b runs from position 2 to 1.
    const int posA = xIsA ? p : q, posB = xIsA ? q : p;
    int count = 0;
    if (e.signAToB != 0) out[count++] = {posA, posB, e.signAToB};
    if (e.signBToA != 0) out[count++] = {posB, posA, e.signBToA};
    return count;
}

void countTriads(const SkeletonEdge& uv, const SkeletonEdge& vw, const SkeletonEdge& uw,
                 std::uint32_t u, std::uint32_t v, TriangleStatistics& s) {
    TriadTie first[2], second[2], third[2];
    const int n1 = dyadTies(uv, u, 0, 1, first);
    const int n2 = dyadTies(vw, v, 1, 2, second);
    const int n3 = dyadTies(uw, u, 0, 2, third);
    // Two ties in each dyad give the most triads a triangle can add, 2 * 2 * 2 = 8.
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j)
            for (int k = 0; k < n3; ++k) {
                const TriadTie* ties[3] = {&first[i], &second[j], &third[k]};
                ++s.triads;
                if (first[i].sign * second[j].sign * third[k].sign > 0) ++s.balancedTriads;
                // "above" relations: the count of vertices each is above. A
                // circular order gives every vertex exactly one.
                int above[3] = {0, 0, 0};
                // Each tie adds one to the vertex it puts above, so the counts sum to 3. Positive
                // ties 0 to 1 and 1 to 2 with a negative 0 to 2 give 1, 1, 1, a circle; with a
                // positive 0 to 2 they give 0, 1, 2, an order.
                for (const TriadTie* t : ties) ++above[t->sign > 0 ? t->to : t->from];
                if (!(above[0] == 1 && above[1] == 1 && above[2] == 1)) ++s.statusConsistentTriads;
            }
}

}  // namespace

TriangleStatistics triangleStatistics(std::uint32_t numOfVertices,
                                      const std::vector<SkeletonEdge>& skeleton) {
    const std::size_t n = numOfVertices;
    std::vector<std::uint64_t> degree(n, 0);
    for (const SkeletonEdge& e : skeleton) {
        ++degree[e.a];
        ++degree[e.b];
    }
    // Equal degrees are ordered by index, which makes the ranking strict and total: edges directed
    // by it form no cycle, so a triangle has exactly one lowest vertex.
    auto lower = [&degree](std::uint32_t x, std::uint32_t y) {
        return degree[x] != degree[y] ? degree[x] < degree[y] : x < y;
    };
    // The edges directed from lower to higher rank, as compressed rows of
    // edge indices.
    std::vector<std::uint64_t> start(n + 1, 0);
    // Row sizes are counted one slot up, so that the running sum turns them into row starts: sizes
    // 2, 0, 1 give 0, 2, 2, 3.
    for (const SkeletonEdge& e : skeleton) ++start[(lower(e.a, e.b) ? e.a : e.b) + 1u];
    for (std::size_t v = 0; v < n; ++v) start[v + 1] += start[v];
    std::vector<std::uint64_t> forward(skeleton.size());
    {
        // The cursors that advance while the rows fill are a copy, because the search below still
        // needs start unchanged.
        std::vector<std::uint64_t> next(start.begin(), start.end() - 1);
        for (std::uint64_t i = 0; i < skeleton.size(); ++i) {
            const SkeletonEdge& e = skeleton[i];
            forward[next[lower(e.a, e.b) ? e.a : e.b]++] = i;
        }
    }
    auto otherEnd = [&skeleton](std::uint64_t edge, std::uint32_t x) {
        return skeleton[edge].a == x ? skeleton[edge].b : skeleton[edge].a;
    };

    TriangleStatistics s;
    std::vector<std::int64_t> friends(skeleton.size(), 0), enemies(skeleton.size(), 0);
    // mark[w] = 1 + the index of the edge u -> w while u is at work.
    constexpr std::uint64_t kNone = 0;
    std::vector<std::uint64_t> mark(n, kNone);
    for (std::uint32_t u = 0; u < n; ++u) {
        // The whole row of u is marked before the first v is tried, as the closing edge may stand
        // anywhere in it. The index is raised by 1 to keep edge 0 apart from kNone.
        for (std::uint64_t i = start[u]; i < start[u + 1]; ++i)
            mark[otherEnd(forward[i], u)] = forward[i] + 1;
        for (std::uint64_t i = start[u]; i < start[u + 1]; ++i) {
            const std::uint64_t euv = forward[i];
            const std::uint32_t v = otherEnd(euv, u);
            for (std::uint64_t j = start[v]; j < start[v + 1]; ++j) {
                const std::uint64_t evw = forward[j];
                const std::uint32_t w = otherEnd(evw, v);
                // Ranks rise from u to v to w, so a closing edge could only be in the row of u; no
                // mark means no triangle.
                if (mark[w] == kNone) continue;
                const std::uint64_t euw = mark[w] - 1;
                const SkeletonEdge& uv = skeleton[euv];
                const SkeletonEdge& vw = skeleton[evw];
                const SkeletonEdge& uw = skeleton[euw];
                const int a = skeletonSign(uv), b = skeletonSign(vw), c = skeletonSign(uw);
                // A dyad of sign 0 keeps the triangle out of this tally but not out of the triads.
                // Signs 1, -1, -1 count at index 2.
                if (a != 0 && b != 0 && c != 0) ++s.signedTriangles[(a < 0) + (b < 0) + (c < 0)];
                // Each edge's partner is the third vertex, through the other two.
                const std::uint64_t edge[3] = {euv, evw, euw};
                const int sign[3] = {a, b, c};
                for (int k = 0; k < 3; ++k) {
                    // The edge's own sign plays no part here: with signs 1, 1, -1 only k = 2 sees
                    // two positive others, so uw gains a shared friend.
                    const int x = sign[(k + 1) % 3], y = sign[(k + 2) % 3];
                    if (x > 0 && y > 0) ++friends[edge[k]];
                    if (x < 0 && y < 0) ++enemies[edge[k]];
                }
                countTriads(uv, vw, uw, u, v, s);
            }
        }
        // Only the entries set for u are cleared, which costs the length of its row instead of n;
        // a mark left behind would close false triangles for the next u.
        for (std::uint64_t i = start[u]; i < start[u + 1]; ++i)
            mark[otherEnd(forward[i], u)] = kNone;
    }

    std::vector<std::int64_t> fp, ep, fn, en;
    // An edge in no triangle still enters its histograms, with 0, while an edge of sign 0 enters
    // none of them.
    for (std::uint64_t i = 0; i < skeleton.size(); ++i) {
        const int sign = skeletonSign(skeleton[i]);
        if (sign > 0) {
            fp.push_back(friends[i]);
            ep.push_back(enemies[i]);
        } else if (sign < 0) {
            fn.push_back(friends[i]);
            en.push_back(enemies[i]);
        }
    }
    s.sharedFriendsOfPositive = histogramOf(std::move(fp));
    s.sharedEnemiesOfPositive = histogramOf(std::move(ep));
    s.sharedFriendsOfNegative = histogramOf(std::move(fn));
    s.sharedEnemiesOfNegative = histogramOf(std::move(en));
    return s;
}

double balanceRatio(const TriangleStatistics& s) {
    const std::uint64_t all =
        s.signedTriangles[0] + s.signedTriangles[1] + s.signedTriangles[2] + s.signedTriangles[3];
    // Avoids dividing by zero. Otherwise tallies of 5, 3, 2, 0 give (5 + 2) / 10 = 0.7.
    if (all == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(s.signedTriangles[0] + s.signedTriangles[2]) /
           static_cast<double>(all);
}

}  // namespace gof
}  // namespace korvane
