// Floor for the overlap benchmarks: reads the same tokens through the same driver and stream
// mode as the overlap solvers and does nothing else. O(input).
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.hpp"

int main() {
    std::uint64_t letters = 0;
    drv::each_string_list([&](int, std::vector<std::string>& list) {
        for (const auto& s : list) letters += s.size();
    });
    std::cout << letters << '\n';
}
