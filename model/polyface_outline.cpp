/*
 * Turns the faces' edges into one list, cancels those that occur twice and joins the rest end to
 * end. All steps work on that list by index, so face order decides which edges pair up and where
 * parts begin. The live flag carries the state between steps: cancelling clears it, then chaining
 * clears it for edges already used. Vertices must be merged before cancelling, because edges are
 * matched by vertex number alone.
 */
#include "model/polyface_outline.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <utility>

std::vector<std::vector<std::int32_t>> PolyfaceOutline(const std::vector<CPointD>& vertices,
                                                       const std::vector<CPolyfaceFace>& faces)
{
    const auto n = static_cast<std::int32_t>(vertices.size());
    struct Edge {
        std::int32_t a, b;
        bool live;
    };
    std::vector<Edge> edges;
    edges.reserve(faces.size() * 4);
    for (const CPolyfaceFace& f : faces) {
        const int corners = f.n[3] == 0 ? 3 : 4;
        for (int k = 0; k < corners; ++k) {
            const std::int32_t from = f.n[k];
            // The sign belongs to the edge that starts at a vertex, so it is dropped for the end.
            // Face {1, -2, 3, 0} gives 1-2 and 3-1 but not 2-3.
            const std::int32_t to = std::abs(f.n[(k + 1) % corners]);
            // The range test keeps the later indexing by vertex number in bounds. A skipped
            // invisible edge never enters the list, so it cannot cancel a visible twin in a
            // neighbouring face.
            if (from <= 0 || from == to || from > n || to < 1 || to > n)
                continue;
            edges.push_back({from, to, true});
        }
    }
    // Vertices with equal x and y share the number of the earliest.
    std::vector<std::int32_t> same(static_cast<std::size_t>(n) + 1);
    {
        struct KeyHash {
            std::size_t operator()(const std::pair<double, double>& k) const
            {
                return std::hash<double>()(k.first) * 31u ^ std::hash<double>()(k.second);
            }
        };
        std::unordered_map<std::pair<double, double>, std::int32_t, KeyHash> first;
        first.reserve(vertices.size());
        for (std::int32_t i = 1; i <= n; ++i) {
            const CPointD& p = vertices[static_cast<std::size_t>(i - 1)];
            // emplace leaves an existing entry alone and returns it: if vertices 1 and 4 coincide,
            // same[4] becomes 1.
            same[static_cast<std::size_t>(i)] = first.emplace(std::make_pair(p.x, p.y), i).first->second;
        }
    }
    for (Edge& e : edges) {
        e.a = same[static_cast<std::size_t>(e.a)];
        e.b = same[static_cast<std::size_t>(e.b)];
    }
    // Shared edges (either direction) cancel in pairs, the first with the next.
    auto key = [](const Edge& e) {
        const std::uint64_t lo = static_cast<std::uint32_t>(std::min(e.a, e.b));
        const std::uint64_t hi = static_cast<std::uint32_t>(std::max(e.a, e.b));
        // Edges 2-5 and 5-2 both give (5 << 32) | 2.
        return (hi << 32) | lo;
    };
    {
        std::unordered_map<std::uint64_t, std::vector<std::size_t>> byKey;
        byKey.reserve(edges.size());
        for (std::size_t i = 0; i < edges.size(); ++i) {
            if (edges[i].a == edges[i].b)
                edges[i].live = false;
            else
                byKey[key(edges[i])].push_back(i);
        }
        for (auto& [k, list] : byKey) {
            // An odd count leaves the last edge live: of three, the first two cancel.
            for (std::size_t j = 0; j + 1 < list.size(); j += 2) {
                edges[list[j]].live = false;
                edges[list[j + 1]].live = false;
            }
        }
    }
    // Chain the remaining edges: from each unused edge in order, follow the first
    // remaining edge that starts where the part ends.
    std::vector<std::vector<std::size_t>> byStart(static_cast<std::size_t>(n) + 1);
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (edges[i].live)
            byStart[static_cast<std::size_t>(edges[i].a)].push_back(i);
    // Cursors only move forward, since a cleared edge never becomes live again.
    std::vector<std::size_t> cursor(byStart.size(), 0);
    auto takeFrom = [&](std::int32_t v) -> std::size_t {
        auto& list = byStart[static_cast<std::size_t>(v)];
        std::size_t& c = cursor[static_cast<std::size_t>(v)];
        while (c < list.size() && !edges[list[c]].live)
            ++c;
        return c < list.size() ? list[c] : SIZE_MAX;
    };
    std::vector<std::vector<std::int32_t>> parts;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (!edges[i].live)
            continue;
        std::vector<std::int32_t> part;
        edges[i].live = false;
        part.push_back(edges[i].a);
        part.push_back(edges[i].b);
        std::int32_t end = edges[i].b;
        // Edges are followed only from a to b. Each turn uses one up, so the loop ends; 1-2, 2-3,
        // 3-1 gives 1, 2, 3, 1.
        for (std::size_t next = takeFrom(end); next != SIZE_MAX; next = takeFrom(end)) {
            edges[next].live = false;
            end = edges[next].b;
            part.push_back(end);
        }
        parts.push_back(std::move(part));
    }
    return parts;
}
