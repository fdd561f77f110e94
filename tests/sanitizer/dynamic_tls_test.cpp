// The leak check of the sanitizer build over the thread-local blocks of objects loaded at run
// time (the plug-in has one): a block that malloc placed 16 bytes into a page must neither stop
// the check nor hide what it holds, and a real leak must still be reported.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sanitizer/lsan_interface.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

constexpr std::uintptr_t kPage = 4096;
constexpr std::uintptr_t kAwkwardOffset = 16;
// Keeps a pointer out of sight of the leak check's scan.
constexpr std::uintptr_t kDisguise = 0x5a5a5a5a5a5a5a5a;

struct Closer {
    void operator()(void* handle) const { dlclose(handle); }
};

struct Outcome {
    bool placed = false;
    int withHeldBlock = -1;  // __lsan_do_recoverable_leak_check: 0 no leak, 1 leaks
    int withRealLeak = -1;
};

std::uintptr_t address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Allocates blocks of the thread-local block's size until the allocator's next one would start
// 16 bytes into a page, then makes this thread's first use of the object's block.
void** firstUseAtAwkwardOffset(void** (*block)(), std::size_t size, std::array<void*, 1024>& kept) {
    std::uintptr_t previous = 0;
    for (void*& slot : kept) {
        slot = std::malloc(size);
        const std::uintptr_t here = address(slot);
        if (previous != 0 && (here + (here - previous)) % kPage == kAwkwardOffset) return block();
        previous = here;
    }
    return nullptr;
}

// On a fresh thread, so that its block is allocated now; the checks run while it is alive.
Outcome checkOnFreshThread(void** (*block)(), std::size_t size) {
    Outcome outcome;
    std::thread([&] {
        std::array<void*, 1024> kept{};
        void** words = firstUseAtAwkwardOffset(block, size, kept);
        outcome.placed = words != nullptr && address(words) % kPage == kAwkwardOffset;
        if (outcome.placed) {
            // Allocated elsewhere, so that the block holds the only reference.
            std::thread([&] { words[0] = std::malloc(100); }).join();
            outcome.withHeldBlock = __lsan_do_recoverable_leak_check();
            std::free(words[0]);
            words[0] = nullptr;

            std::uintptr_t hidden = 0;
            std::thread([&] { hidden = address(std::malloc(100)) ^ kDisguise; }).join();
            outcome.withRealLeak = __lsan_do_recoverable_leak_check();
            std::free(reinterpret_cast<void*>(hidden ^ kDisguise));
        }
        for (void* p : kept) std::free(p);
    }).join();
    return outcome;
}

TEST(DynamicThreadLocalBlocks, LeakCheckCopesWithABlockSixteenBytesIntoAPage) {
    const std::unique_ptr<void, Closer> module(dlopen(QL_TLS_MODULE, RTLD_NOW | RTLD_LOCAL));
    ASSERT_NE(module, nullptr) << dlerror();
    const auto block = reinterpret_cast<void** (*)()>(dlsym(module.get(), "qlTlsBlock"));
    const auto blockSize = reinterpret_cast<std::size_t (*)()>(dlsym(module.get(), "qlTlsBlockSize"));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(blockSize, nullptr);

    Outcome outcome;
    for (int attempt = 0; attempt < 16 && !outcome.placed; ++attempt)
        outcome = checkOnFreshThread(block, blockSize());
    ASSERT_TRUE(outcome.placed) << "no thread-local block landed 16 bytes into a page";
    EXPECT_EQ(outcome.withHeldBlock, 0);
    EXPECT_EQ(outcome.withRealLeak, 1);
}

}  // namespace
