// A stable sort: equal elements keep their order. (This standard library's std::stable_sort
// uses a deprecated buffer that clang refuses under -Werror.)
#pragma once
#include <algorithm>
#include <numeric>
#include <vector>

template <class T, class Less>
void stableSort(std::vector<T>& items, Less less) {
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (less(items[a], items[b])) return true;
        if (less(items[b], items[a])) return false;
        return a < b;
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (size_t index : order) sorted.push_back(std::move(items[index]));
    items = std::move(sorted);
}
