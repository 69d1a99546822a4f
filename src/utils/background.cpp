#include "utils/background.h"

#include <algorithm>
#include <thread>

void parallelSlices(std::size_t count, const std::function<void(std::size_t, std::size_t)>& fn, unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    const std::size_t slices = std::max<std::size_t>(1, std::min<std::size_t>(threads, count / 64 + 1));
    if (slices == 1) {
        fn(0, count);
        return;
    }
    std::vector<std::thread> workers;
    std::vector<std::exception_ptr> errors(slices);
    const std::size_t step = (count + slices - 1) / slices;
    for (std::size_t i = 0; i < slices; ++i) {
        const std::size_t begin = i * step;
        const std::size_t end = std::min(count, begin + step);
        workers.emplace_back([&, i, begin, end] {
            try {
                if (begin < end) fn(begin, end);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        });
    }
    for (auto& worker : workers) worker.join();
    for (auto& error : errors)
        if (error) std::rethrow_exception(error);
}
