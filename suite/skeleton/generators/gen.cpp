// Generator: `gen.cpp N MAX SEED` prints a test of N integers in [-MAX, MAX], the same for the same
// arguments on every machine (the 64-bit Mersenne Twister's output is fixed by the standard; the
// standard's distributions are not, so none is used).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: gen N MAX SEED\n");
        return 2;
    }
    const long long n = std::atoll(argv[1]), max = std::atoll(argv[2]);
    std::mt19937_64 random(std::strtoull(argv[3], nullptr, 10));
    std::printf("%lld\n", n);
    for (long long i = 0; i < n; ++i) {
        const long long value = static_cast<long long>(random() % static_cast<std::uint64_t>(2 * max + 1)) - max;
        std::printf("%lld%c", value, i + 1 < n ? ' ' : '\n');
    }
}
