#pragma once
// Routing tables from two atom tables that describe a network: the distances between nodes and the
// direct connections. Node i is row i and column i of both tables; the cell in column j, row i is
// the way from node i to node j.

namespace kq {

struct TAtom;

// The shortest routes over connected nodes (at most the first 1000 nodes). The connection table
// receives for every pair with a route the first node after the start, the distance table that
// route's length; for a pair without a route the connection cell is emptied and the distance cell
// kept. A pair that is not connected directly starts from its own distance cell, so it gets a route
// only when one is shorter than that cell. 1 when processed; 0, with nothing changed, when an atom
// is nil, has no table, or the tables hold fewer than two nodes.
int ComputeShortestPaths(TAtom* distanceAtom, TAtom* connectionAtom);

} // namespace kq
