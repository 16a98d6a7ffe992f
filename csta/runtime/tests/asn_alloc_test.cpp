#include "csta/runtime/asn_alloc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "csta/runtime/asn_list.h"
#include "csta/runtime/asn_prim.h"

namespace CSTA3V6::testing {
namespace {

// Fills a block with a pattern of its owner's mark, and checks it.
void Stamp(void* p, std::size_t n, unsigned mark) {
  auto* octets = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) octets[i] = static_cast<unsigned char>(mark + i);
}
bool HasStamp(const void* p, std::size_t n, unsigned mark) {
  const auto* octets = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) {
    if (octets[i] != static_cast<unsigned char>(mark + i)) return false;
  }
  return true;
}

struct ReuseCase {
  std::size_t freed;  // size of the block given back
  std::size_t asked;  // size asked for next
  bool same;          // whether the block given back is handed out again
};

class PoolReuse : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(PoolReuse, AFreedBlockServesTheSizesOfItsClassOnly) {
  const ReuseCase c = GetParam();
  // On a thread of its own, so that the lists start empty.
  std::thread([&] {
    void* first = AsnPoolAllocate(c.freed);
    Stamp(first, c.freed, 1);
    AsnPoolFree(first, c.freed);
    void* next = AsnPoolAllocate(c.asked);
    Stamp(next, c.asked, 2);  // the whole size asked for is usable
    EXPECT_EQ(next == first, c.same);
    AsnPoolFree(next, c.asked);
  }).join();
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolReuse,
                         ::testing::Values(ReuseCase{1, 16, true}, ReuseCase{16, 1, true},
                                           ReuseCase{24, 17, true}, ReuseCase{24, 32, true},
                                           ReuseCase{32, 33, false}, ReuseCase{33, 16, false},
                                           ReuseCase{241, 256, true}, ReuseCase{256, 240, false}));

TEST(Pool, EmptyAndLargeBlocksAreNeverKept) {
  std::thread([] {
    for (std::size_t n : {std::size_t{0}, std::size_t{257}, std::size_t{100000}}) {
      void* p = AsnPoolAllocate(n);
      ASSERT_NE(p, nullptr);
      if (n != 0) Stamp(p, n, 3);
      AsnPoolFree(p, n);
      EXPECT_EQ(AsnPoolKeptBlocks(), 0u) << n;
    }
    AsnPoolFree(nullptr, 24);
    EXPECT_EQ(AsnPoolKeptBlocks(), 0u);
  }).join();
}

TEST(Pool, AThreadKeepsAtMostItsShareOfEachSize) {
  std::thread([] {
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < kAsnPoolKeep + 40; ++i) blocks.push_back(AsnPoolAllocate(48));
    for (void* p : blocks) AsnPoolFree(p, 48);
    EXPECT_EQ(AsnPoolKeptBlocks(), kAsnPoolKeep);
    // Another size has a share of its own.
    void* other = AsnPoolAllocate(100);
    AsnPoolFree(other, 100);
    EXPECT_EQ(AsnPoolKeptBlocks(), kAsnPoolKeep + 1);
    // Handing the kept blocks out again makes room for as many.
    blocks.clear();
    for (std::size_t i = 0; i < 10; ++i) blocks.push_back(AsnPoolAllocate(40));
    EXPECT_EQ(AsnPoolKeptBlocks(), kAsnPoolKeep + 1 - 10);
    for (void* p : blocks) AsnPoolFree(p, 40);
    EXPECT_EQ(AsnPoolKeptBlocks(), kAsnPoolKeep + 1);
  }).join();
  // The blocks kept went back at the thread's end; the leak check of the sanitizer build
  // reports them otherwise.
}

// Blocks move from thread to thread through a queue, each one freed on another thread than
// the one that made it, for several rounds in both directions.
TEST(Pool, BlocksMadeOnOneThreadAreFreedAndReusedOnAnother) {
  struct Handover {
    std::mutex lock;
    std::condition_variable ready;
    std::deque<std::pair<void*, unsigned>> items;
    void Put(void* p, unsigned mark) {
      {
        std::lock_guard<std::mutex> hold(lock);
        items.emplace_back(p, mark);
      }
      ready.notify_one();
    }
    std::pair<void*, unsigned> Take() {
      std::unique_lock<std::mutex> hold(lock);
      ready.wait(hold, [this] { return !items.empty(); });
      auto item = items.front();
      items.pop_front();
      return item;
    }
  };
  constexpr std::size_t kSizes[] = {8, 24, 40, 72, 200, 300};
  constexpr int kRounds = 40;
  constexpr int kPerRound = 30;
  Handover toB, toA;
  std::atomic<int> bad{0};
  std::size_t keptByB = 0;

  // A makes blocks and sends them to B; B checks, frees and answers with blocks of its own,
  // which A checks and frees.
  std::thread a([&] {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kPerRound; ++i) {
        const std::size_t n = kSizes[i % 6];
        void* p = AsnPoolAllocate(n);
        const unsigned mark = static_cast<unsigned>(r * kPerRound + i);
        Stamp(p, n, mark);
        toB.Put(p, mark);
      }
      for (int i = 0; i < kPerRound; ++i) {
        auto [p, mark] = toA.Take();
        const std::size_t n = kSizes[i % 6];
        if (!HasStamp(p, n, mark)) ++bad;
        AsnPoolFree(p, n);
      }
    }
  });
  std::thread b([&] {
    for (int r = 0; r < kRounds; ++r) {
      for (int i = 0; i < kPerRound; ++i) {
        auto [p, mark] = toB.Take();
        const std::size_t n = kSizes[i % 6];
        if (!HasStamp(p, n, mark)) ++bad;
        AsnPoolFree(p, n);
      }
      for (int i = 0; i < kPerRound; ++i) {
        const std::size_t n = kSizes[i % 6];
        void* p = AsnPoolAllocate(n);
        const unsigned mark = static_cast<unsigned>(7 + r * kPerRound + i);
        Stamp(p, n, mark);
        toA.Put(p, mark);
      }
    }
    keptByB = AsnPoolKeptBlocks();
  });
  a.join();
  b.join();
  EXPECT_EQ(bad.load(), 0);
  // B made its answers from the blocks A had sent it (the pooled sizes), so it keeps none.
  EXPECT_EQ(keptByB, 0u);
}

// What a thread frees in its thread-local destructors after the pool's lists are gone goes
// back at once.
std::atomic<std::size_t> g_keptAfterLateFree{~std::size_t{0}};

struct LateFree {
  void* block = nullptr;
  ~LateFree() {
    AsnPoolFree(block, 64);
    g_keptAfterLateFree = AsnPoolKeptBlocks();
  }
};

TEST(Pool, BlocksFreedAfterTheListsAreGoneGoBackAtOnce) {
  std::thread([] {
    // Made before the pool's lists are first used, so destroyed after them.
    thread_local LateFree late;
    late.block = AsnPoolAllocate(64);
    void* early = AsnPoolAllocate(64);
    AsnPoolFree(early, 64);
    EXPECT_EQ(AsnPoolKeptBlocks(), 1u);
  }).join();
  EXPECT_EQ(g_keptAfterLateFree.load(), 0u);
}

TEST(Pool, ValuesTakeTheirBlocksFromThePool) {
  if (!kAsnPoolInUse) GTEST_SKIP() << "values use plain new and delete under the sanitizers";
  std::thread([] {
    // Deleted through the base class, each value gives back a block of its own size.
    AsnType* text = new AsnOcts;
    delete text;
    void* block = AsnPoolAllocate(sizeof(AsnOcts));
    EXPECT_EQ(block, static_cast<void*>(text));
    AsnPoolFree(block, sizeof(AsnOcts));

    AsnList<AsnInt> list;
    list.Append();
    void* node = list.first;
    list.RemoveAll();
    block = AsnPoolAllocate(sizeof(AsnList<AsnInt>::Elmt));
    EXPECT_EQ(block, node);
    AsnPoolFree(block, sizeof(AsnList<AsnInt>::Elmt));

    AsnOcts octets;
    octets.Set("abc");
    const void* data = octets.data;
    octets.Set("defg");  // a new block of the same class, then the old one goes
    octets.Set("hi");
    EXPECT_EQ(static_cast<const void*>(octets.data), data);
  }).join();
}

// Values made on one thread, copied on a second and freed on a third keep their contents.
TEST(Pool, ValuesMoveBetweenThreads) {
  auto* list = new AsnList<AsnOcts>;
  std::thread([&] {
    for (int i = 0; i < 50; ++i) list->Append()->Set(("element " + std::to_string(i)).c_str());
  }).join();
  AsnList<AsnOcts>* copy = nullptr;
  std::thread([&] {
    copy = new AsnList<AsnOcts>(*list);
    delete list;
  }).join();
  std::thread([&] {
    ASSERT_EQ(copy->Count(), 50);
    int i = 0;
    for (auto* e = copy->first; e; e = e->next, ++i) {
      EXPECT_STREQ(e->value.Text(), ("element " + std::to_string(i)).c_str());
    }
    delete copy;
  }).join();
}

}  // namespace
}  // namespace CSTA3V6::testing
