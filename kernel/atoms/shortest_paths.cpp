/*
 * Turns a table of distances and a table of connections into routing tables with a Floyd-Warshall
 * search. The cells are first read into the arrays of a TRoutes, the search improves those arrays
 * in place, and the result goes back into the same two tables. The tables are thus input and
 * output at once, so reading must be complete before the first cell is written.
 */
#include "kernel/atoms/shortest_paths.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/base/general_routines.h"
#include "kernel/base/number_text.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/matrix.h"

namespace kq {

namespace {

constexpr int kMaxNodes = 1000;

// Square working arrays of the nodes 1..N, indexed [i][j] from 1.
struct TRoutes {
    explicit TRoutes(int n) : N(n), Dist(static_cast<std::size_t>((n + 1) * (n + 1))), Next(Dist.size()) {}
    double& D(int i, int j) { return Dist[static_cast<std::size_t>(i * (N + 1) + j)]; }
    std::int32_t& H(int i, int j) { return Next[static_cast<std::size_t>(i * (N + 1) + j)]; }
    int N;
    // Dist must stay declared before Next, because the constructor takes the size of Next from it.
    std::vector<double> Dist;
    std::vector<std::int32_t> Next;
};

double CellNumber(const TMatrix& table, int col, int row) {
    return static_cast<double>(StrToFloatOrZero(table.GetCell(col, row)));
}

void ReadTables(TRoutes& r, const TMatrix& distances, const TMatrix& connections) {
    for (int i = 1; i <= r.N; ++i)
        for (int j = 1; j <= r.N; ++j) {
            r.H(i, j) = CellNumber(connections, j, i) > 0 ? j : 0;
            r.D(i, j) = CellNumber(distances, j, i);
        }
}

// The intermediate node is the outer loop; an equal length keeps the route found first.
void Relax(TRoutes& r) {
    for (int m = 1; m <= r.N; ++m)
        for (int i = 1; i <= r.N; ++i) {
            // A next node of 0 means no route, so i cannot reach m and no detour over m exists.
            if (i == m || r.H(i, m) <= 0) continue;
            for (int k = 1; k <= r.N; ++k) {
                if (k == m || k == i || r.H(m, k) <= 0) continue;
                const double t = r.D(i, m) + r.D(m, k);
                // With D(1,2) = 3, D(2,3) = 4 and D(1,3) = 10, m = 2 gives 7, which replaces the
                // 10, and H(1,3) takes over H(1,2).
                if (t < r.D(i, k)) {
                    r.D(i, k) = t;
                    r.H(i, k) = r.H(i, m);
                }
            }
        }
}

void WriteTables(TRoutes& r, TMatrix& distances, TMatrix& connections) {
    for (int i = 1; i <= r.N; ++i)
        for (int j = 1; j <= r.N; ++j) {
            if (r.H(i, j) <= 0) {
                connections.ClearCell(j, i);
                continue;
            }
            connections.SetCell(j, i, std::to_string(r.H(i, j)));
            distances.SetCell(j, i, FormatShortest(r.D(i, j)));
        }
}

} // namespace

int ComputeShortestPaths(TAtom* distanceAtom, TAtom* connectionAtom) {
    if (distanceAtom == nullptr || connectionAtom == nullptr || !distanceAtom->Table ||
        !connectionAtom->Table)
        return 0;
    TMatrix& distances = *distanceAtom->Table;
    TMatrix& connections = *connectionAtom->Table;
    // Row 0 and column 0 hold no node, so the smallest dimension less one is the node count.
    const int n = std::min({distances.RowCount(), distances.ColCount(), connections.RowCount(),
                            connections.ColCount()}) -
                  1;
    if (n <= 1) return 0;
    TRoutes routes(std::min(n, kMaxNodes));
    ReadTables(routes, distances, connections);
    Relax(routes);
    WriteTables(routes, distances, connections);
    return 1;
}

} // namespace kq
