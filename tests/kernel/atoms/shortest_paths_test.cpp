/*
 * Checks ComputeShortestPaths on small hand-filled tables. A test writes distances and connections
 * through the fixture, runs the computation and reads both tables back, since the results are
 * expected in place. Where a route exists, the connection cell then names the next node to go to
 * and the distance cell holds the route's length. The call gives 1 in the tests with two or more
 * shared nodes that look at its result, and 0 when there is too little to work on.
 */
#include "kernel/atoms/shortest_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/matrix.h"

namespace kq {
namespace {

// Node tables of N nodes: row 0 and column 0 are headers.
std::unique_ptr<TMatrix> NodeTable(int nodes) {
    auto table = std::make_unique<TMatrix>();
    table->SetRowCount(nodes + 1);
    table->SetColCount(nodes + 1);
    return table;
}

struct TCell {
    int From;
    int To;
    std::string Text;
};

class ShortestPathsTest : public ::testing::Test {
protected:
    // The target node is the first index and the source the second, so {1, 3, "100"} lands in cell
    // (3, 1). Hop and Length swap their arguments the same way. Both tables are replaced, so
    // nothing stays from an earlier call.
    void Tables(int nodes, const std::vector<TCell>& distances, const std::vector<TCell>& connections) {
        Distances.Table = NodeTable(nodes);
        Connections.Table = NodeTable(nodes);
        for (const TCell& c : distances)
            Distances.Table->SetCell(c.To, c.From, c.Text);
        for (const TCell& c : connections)
            Connections.Table->SetCell(c.To, c.From, c.Text);
    }
    std::string Hop(int from, int to) const { return Connections.Table->GetCell(to, from); }
    std::string Length(int from, int to) const { return Distances.Table->GetCell(to, from); }

    TAtom Distances;
    TAtom Connections;
};

TEST_F(ShortestPathsTest, ARouteShorterThanTheDistanceCellIsTaken) {
    // From 1 to 3 the way over node 2 costs 4 + 5 = 9, less than 100. The pair 2 to 1 has a
    // distance but no connection.
    Tables(3, {{1, 2, "4"}, {2, 3, "5"}, {1, 3, "100"}, {2, 1, "7"}}, {{1, 2, "1"}, {2, 3, "1"}});
    EXPECT_EQ(ComputeShortestPaths(&Distances, &Connections), 1);
    EXPECT_EQ(Hop(1, 3), "2");
    EXPECT_EQ(Length(1, 3), "9");
    EXPECT_EQ(Hop(1, 2), "2");
    EXPECT_EQ(Hop(2, 3), "3");
    EXPECT_EQ(Hop(2, 1), "");
    EXPECT_EQ(Length(2, 1), "7"); // no route: the distance stays
    EXPECT_EQ(Hop(3, 1), "");
}

TEST_F(ShortestPathsTest, AnEmptyDistanceCellNeverGetsARoute) {
    Tables(3, {{1, 2, "4"}, {2, 3, "5"}}, {{1, 2, "1"}, {2, 3, "1"}});
    ComputeShortestPaths(&Distances, &Connections);
    EXPECT_EQ(Hop(1, 3), "");
}

TEST_F(ShortestPathsTest, AnEqualLengthKeepsTheDirectHop) {
    // The way over node 2 costs 4 + 6 = 10, a tie with the direct cell.
    Tables(3, {{1, 2, "4"}, {2, 3, "6"}, {1, 3, "10"}}, {{1, 2, "1"}, {2, 3, "1"}, {1, 3, "1"}});
    ComputeShortestPaths(&Distances, &Connections);
    EXPECT_EQ(Hop(1, 3), "3");
    EXPECT_EQ(Length(1, 3), "10");
}

TEST_F(ShortestPathsTest, TooFewNodesOrNoTableChangeNothing) {
    Tables(1, {{1, 1, "5"}}, {{1, 1, "1"}});
    EXPECT_EQ(ComputeShortestPaths(&Distances, &Connections), 0);
    EXPECT_EQ(Hop(1, 1), "1");
    EXPECT_EQ(ComputeShortestPaths(nullptr, &Connections), 0);
    Connections.Table.reset();
    EXPECT_EQ(ComputeShortestPaths(&Distances, &Connections), 0);
}

TEST_F(ShortestPathsTest, OnlyTheNodesOfBothTablesTakePart) {
    Tables(2, {{1, 2, "4"}}, {{1, 2, "1"}});
    // Five rows and columns make four nodes here, against two in the distance table.
    Connections.Table->SetRowCount(5);
    Connections.Table->SetColCount(5);
    Connections.Table->SetCell(3, 1, "1");
    EXPECT_EQ(ComputeShortestPaths(&Distances, &Connections), 1);
    EXPECT_EQ(Hop(1, 2), "2");
    EXPECT_EQ(Hop(1, 3), "1"); // beyond the distance table: untouched
}

} // namespace
} // namespace kq
