// The video player's singleton and its per-frame step while nothing plays.
#include <gtest/gtest.h>

#include "../passes/pass_probes.h"
#include "VIDEOPLAYER.h"

TEST(VideoPlayer, SingletonStartsIdleAndItsStepDoesNothingUntilAFilePlays) {
  QUORL::VIDEO::PLAYER::DestroyInstance();
  QUORL::VIDEO::PLAYER* player = QUORL::VIDEO::PLAYER::GetInstance();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(QUORL::VIDEO::PLAYER::GetInstance(), player);
  EXPECT_EQ(player->GetSubjectType(), 51);
  EXPECT_EQ(player->GetMode(), 2);

  MESSAGEPROBE probe;
  probe.Subscribe(player);
  for (int frame = 0; frame < 3; frame++) player->Update();
  EXPECT_TRUE(probe.messages.empty());
  EXPECT_FALSE(player->IsPlaying());
  EXPECT_FALSE(player->IsStopped());
  EXPECT_EQ(player->GetCodec(), nullptr);

  // Stopping an idle player leaves it stopped, still without codec; a new
  // singleton after destruction starts idle again.
  player->Stop();
  EXPECT_TRUE(player->IsStopped());
  QUORL::VIDEO::PLAYER::DestroyInstance();
  EXPECT_TRUE(probe.messages.size() == 1 && probe.messages[0] == 2) << "the dying player says so";
  EXPECT_FALSE(QUORL::VIDEO::PLAYER::GetInstance()->IsStopped());
  QUORL::VIDEO::PLAYER::DestroyInstance();
}
