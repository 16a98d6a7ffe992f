// Posts made inside a scope wait for the thread's outermost scope to end, and keep their order.
#include "Asn1/post_scope.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<UINT> TakeQueue() {
  std::vector<UINT> out;
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) out.push_back(m.message);
  return out;
}

TEST(PostScope, PostsGoOutInOrderWhenTheOutermostScopeEnds) {
  const DWORD self = GetCurrentThreadId();
  TakeQueue();  // owns a queue from here on
  {
    CCstaPostScope outer;
    EXPECT_TRUE(CCstaPostScope::PostThreadMessage(self, WM_USER + 1, 0, 0));
    {
      CCstaPostScope inner;
      EXPECT_TRUE(CCstaPostScope::PostThreadMessage(self, WM_USER + 2, 0, 0));
    }
    EXPECT_TRUE(TakeQueue().empty()) << "an inner scope lets nothing out";
    EXPECT_TRUE(CCstaPostScope::PostThreadMessage(self, WM_USER + 3, 0, 0));
  }
  EXPECT_EQ(TakeQueue(), (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3}));

  EXPECT_TRUE(CCstaPostScope::PostThreadMessage(self, WM_USER + 4, 0, 0));
  EXPECT_EQ(TakeQueue(), (std::vector<UINT>{WM_USER + 4})) << "outside a scope a post goes at once";
  EXPECT_FALSE(CCstaPostScope::PostThreadMessage(0xFFFFFFF0u, WM_USER, 0, 0));
}

}  // namespace
