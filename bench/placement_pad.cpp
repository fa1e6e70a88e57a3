// PIXTIMER_BENCH_PAD bytes of code ahead of the benchmark's own, never run:
// the same benchmark built with other paddings has its loops elsewhere.
extern "C" [[gnu::used, gnu::noinline]] void pixtimer_bench_padding() {
    asm volatile(".skip %c0, 0xCC" ::"i"(PIXTIMER_BENCH_PAD));
}
