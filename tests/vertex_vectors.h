// Vertex views of map objects as vectors, for comparing them with expected lists.
#pragma once

#include <span>
#include <type_traits>
#include <vector>

template <class T>
std::vector<std::remove_const_t<T>> Vec(std::span<T> view)
{
    return {view.begin(), view.end()};
}
