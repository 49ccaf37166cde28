// The main solution: the sum of the integers, in 64 bits (200 000 x 10^9 does not fit in 32).
#include <cstdio>

int main() {
    long long n = 0, sum = 0, a = 0;
    if (std::scanf("%lld", &n) != 1) return 1;
    for (long long i = 0; i < n && std::scanf("%lld", &a) == 1; ++i) sum += a;
    std::printf("%lld\n", sum);
}
