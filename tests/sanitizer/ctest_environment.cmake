# Read by CTest before it runs the tests of the sanitizer build; the test programs and the
# programs they start inherit it.
#
# GCC 12's sanitizer runtime records where each thread-local block of a run-time loaded object
# lies by guessing from the block's address: one that malloc placed 16 bytes into a page is taken
# for an old C library's header, and the leak check at exit then reads from an address made of
# the allocator's own bookkeeping and dies. Where a block lands follows every allocation before
# it, so any build or start-up can hit it. Without the guess the leak check still scans those
# blocks, as it does everything the dynamic linker allocated; it only loses roots, so it cannot
# hide a leak.
set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:intercept_tls_get_addr=0")
