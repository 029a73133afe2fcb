/*
 * Tests the message queue: timers, posting and sending between threads, the quit message and the
 * filters of PeekMessage. Timers run on the simulated clock, so a test moves it on and pumps to
 * make them fire. The threading tests use real threads that post or send to a window, while the
 * thread that made the window takes the messages. What the threads write is read only after they
 * are joined.
 */
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "TestWindows.h"

namespace {

class MessageQueue : public TestWindows {
 protected:
  // Counts WM_TIMER per timer id while the clock moves on in steps.
  std::map<UINT_PTR, int> RunTimers(HWND window, DWORD total, DWORD step) {
    std::map<UINT_PTR, int> fired;
    Handle(window, [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT*) {
      if (message == WM_TIMER) ++fired[wParam];
      // Claims the timer message, so it goes no further; other messages keep their usual handling.
      return message == WM_TIMER;
    });
    // Pumps after every step, so the step size decides how late a timer can be noticed: 1000 in
    // steps of 10 gives a timer 100 chances to fire, one step of 1000 gives it one.
    for (DWORD elapsed = 0; elapsed < total; elapsed += step) {
      VirtualScreen::AdvanceClock(step);
      VirtualScreen::Pump();
    }
    return fired;
  }
};

TEST_F(MessageQueue, TimersFireAtTheirPeriodsUntilKilled) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  SetTimer(window, 1, 100, nullptr);
  SetTimer(window, 2, 250, nullptr);
  auto fired = RunTimers(window, 99, 99);
  EXPECT_EQ(fired[1], 0);
  fired = RunTimers(window, 1, 1);
  EXPECT_EQ(fired[1], 1);
  // The clock runs from 100 to 1100 here. Timer 1 fires at 200, 300 and so on up to 1100, ten
  // times, and timer 2 at 250, 500, 750 and 1000.
  fired = RunTimers(window, 1000, 10);
  EXPECT_EQ(fired[1], 10);
  EXPECT_EQ(fired[2], 4);
  EXPECT_TRUE(KillTimer(window, 1));
  EXPECT_FALSE(KillTimer(window, 1));
  fired = RunTimers(window, 500, 10);
  EXPECT_EQ(fired[1], 0);
  // From 1100 to 1600 timer 2 is due at 1250 and 1500, so killing timer 1 has not disturbed its
  // rhythm.
  EXPECT_EQ(fired[2], 2);
}

TEST_F(MessageQueue, SettingATimerAgainRestartsItWithTheNewPeriod) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  SetTimer(window, 7, 500, nullptr);
  RunTimers(window, 400, 10);
  EXPECT_EQ(SetTimer(window, 7, 100, nullptr), 7u);
  // This reaches 490 on the clock, 90 after the restart. The next 300 end 390 after it, which
  // covers the firings at 100, 200 and 300.
  auto fired = RunTimers(window, 90, 10);
  EXPECT_EQ(fired[7], 0) << "the restart counts from the call";
  fired = RunTimers(window, 300, 10);
  EXPECT_EQ(fired[7], 3);
}

TEST_F(MessageQueue, LateTimersFireOnceAndTimersOfDestroyedWindowsStop) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  SetTimer(window, 1, 10, nullptr);
  auto fired = RunTimers(window, 1000, 1000);
  EXPECT_EQ(fired[1], 1) << "missed periods are not made up";
  DestroyWindow(window);
  VirtualScreen::AdvanceClock(100);
  // The timer would be due ten times over by now, but it went away with its window, so there is
  // nothing to dispatch.
  EXPECT_EQ(VirtualScreen::Pump(), 0);
  EXPECT_EQ(SetTimer(window, 1, 10, nullptr), 0u);
}

TEST_F(MessageQueue, TimerProceduresAreCalledInsteadOfTheWindow) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  // Static because a lambda passed as a timer procedure cannot capture. It is reset on the next
  // line, so a repeated run in the same process counts from zero.
  static int called = 0;
  called = 0;
  SetTimer(window, 3, 50, [](HWND, UINT message, UINT_PTR id, DWORD) {
    if (message == WM_TIMER && id == 3) ++called;
  });
  auto fired = RunTimers(window, 100, 50);
  EXPECT_EQ(called, 2);
  EXPECT_EQ(fired[3], 0);
}

TEST_F(MessageQueue, PostMessageFromAnotherThreadWakesGetMessage) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  constexpr int kThreads = 4;
  constexpr int kPosts = 250;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([window, t] {
      // Gives the main thread time to block in GetMessageW first, so the posts have to wake it.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      for (int i = 0; i < kPosts; ++i) PostMessageW(window, WM_APP + 1, static_cast<WPARAM>(t), i);
    });
  std::vector<int> next(kThreads, 0);
  int received = 0;
  bool ordered = true;
  MSG message;
  while (received < kThreads * kPosts && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Must come before the next line, which uses wParam as an index into next; only the posters'
    // messages are known to carry a thread number there.
    if (message.message != WM_APP + 1) continue;
    ordered = ordered && message.lParam == next[message.wParam]++;
    ++received;
  }
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(received, kThreads * kPosts);
  EXPECT_TRUE(ordered) << "each thread's messages arrive in the order it posted them";
}

TEST_F(MessageQueue, SendMessageFromAnotherThreadIsAnsweredOnTheWindowsThread) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  std::thread::id handledOn;
  Handle(window, [&](HWND, UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
    if (message != WM_APP + 2) return false;
    handledOn = std::this_thread::get_id();
    *result = static_cast<LRESULT>(wParam * 2);
    return true;
  });
  LRESULT answer = 0;
  // SendMessageW blocks this thread until the window's thread has answered, so WM_APP + 3 is
  // posted only afterwards and can end the loop below.
  std::thread sender([&] {
    answer = SendMessageW(window, WM_APP + 2, 21, 0);
    PostMessageW(window, WM_APP + 3, 0, 0);
  });
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != WM_APP + 3) DispatchMessageW(&message);
  // Joining before the message loop would hang: the sender waits for an answer that only this
  // thread can give.
  sender.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
}

TEST_F(MessageQueue, QuitEndsGetMessageAfterThePostedMessages) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  std::thread quitter([window] {
    PostMessageW(window, WM_USER, 0, 0);
    PostQuitMessage(3);
  });
  // Joined first, so both messages are already waiting. The quit was posted on another thread and
  // still has to end the loop here.
  quitter.join();
  MSG message;
  EXPECT_GT(GetMessageW(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER));
  EXPECT_EQ(GetMessageW(&message, nullptr, 0, 0), 0);
  EXPECT_EQ(message.wParam, 3u);
}

TEST_F(MessageQueue, PeekFiltersByWindowAndRange) {
  HWND a = Make(WS_POPUP, {0, 0, 10, 10});
  HWND b = Make(WS_POPUP, {0, 0, 10, 10});
  PostMessageW(a, WM_USER, 0, 0);
  PostMessageW(b, WM_USER + 5, 0, 0);
  MSG message;
  // Finds nothing because both filters must match: the message of a is below the range, and the
  // one in the range belongs to b.
  EXPECT_FALSE(PeekMessageW(&message, a, WM_USER + 1, WM_USER + 9, PM_REMOVE));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_USER + 1, WM_USER + 9, PM_NOREMOVE));
  EXPECT_EQ(message.hwnd, b);
  // The previous peek left the message in the queue, so it can be taken here. A range of 0 to 0
  // means no limit on the message number.
  ASSERT_TRUE(PeekMessageW(&message, b, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 5));
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.hwnd, a);
  DestroyWindow(a);
  PostMessageW(a, WM_USER, 0, 0);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_USER, WM_USER, PM_REMOVE)) << "messages to dead windows are dropped";
}

TEST_F(MessageQueue, PostingToAGoneWindowFailsFromAnyThread) {
  HWND window = Make(WS_POPUP, {0, 0, 10, 10});
  EXPECT_TRUE(PostMessageW(window, WM_USER, 0, 0));
  EXPECT_TRUE(PostMessageW(nullptr, WM_USER + 1, 0, 0)) << "a null window posts to the thread's queue";
  DestroyWindow(window);
  // Starts as TRUE, so the FALSE checked below has to come from the call on the other thread.
  BOOL fromOtherThread = TRUE;
  std::thread poster([&] { fromOtherThread = PostMessageW(window, WM_USER, 0, 0); });
  poster.join();
  EXPECT_FALSE(fromOtherThread);
  EXPECT_FALSE(PostMessageW(window, WM_USER, 0, 0));
  EXPECT_FALSE(PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7777)), WM_USER, 0, 0));
}

}  // namespace
