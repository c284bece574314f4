// The video player's singleton, its per-frame step while nothing plays, and
// PlayFile's refusals that need no GL context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../passes/pass_probes.h"
#include "FACTORY.h"
#include "LOG.h"
#include "LogCapture.h"
#include "VIDEOFACTORY.h"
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

TEST(VideoPlayer, AFactoryWithoutCodecsMakesPlayFileAnswerNullAndLeavesThePlayerAsItWas) {
  QUORL::LOG::GetInstance()->SetEnabled(false);
  QUORL::VIDEO::PLAYER player;
  {
    // The base factory makes no codec (its end takes the singleton, not this player).
    VIDEOFACTORY none(&player);
    player.SetFactories(&none, nullptr);
    LogCapture log;
    EXPECT_EQ(player.PlayFile(u"intro.mp4"), nullptr);
    EXPECT_EQ(log.TextsFrom("QUORL::VIDEO::PLAYER::PlayFile"), std::vector<std::string>{"Playing video intro.mp4"});
    EXPECT_EQ(player.GetCodec(), nullptr);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.IsStopped());
    EXPECT_TRUE(player.InitFactories()) << "the factories count as fetched";
    EXPECT_EQ(player.GetVideoFactory(), &none);
  }
  QUORL::LOG::DestroyInstance();
}

TEST(VideoPlayer, ThePlayingConstructorFetchesThePlatformsFactoriesAndRefusesOtherNames) {
  QUORL::LOG::GetInstance()->SetEnabled(false);
  LogCapture log;
  {
    QUORL::VIDEO::PLAYER player(u"intro.avi");
    EXPECT_TRUE(player.InitFactories());
    EXPECT_EQ(player.GetVideoFactory(), QUORL::FACTORY::Instance()->GetVideoFactory());
    EXPECT_EQ(player.GetSoundFactory(), QUORL::FACTORY::Instance()->GetSoundFactory());
    EXPECT_EQ(player.GetCodec(), nullptr);
  }
  EXPECT_EQ(log.TextsFrom("QUORL::VIDEO::PLAYER::PlayFile"), std::vector<std::string>{"Playing video intro.avi"});
  // The platform's video factory serves the singleton, and takes it along.
  EXPECT_EQ(QUORL::FACTORY::Instance()->GetVideoFactory()->GetPlayer(), QUORL::VIDEO::PLAYER::GetInstance());
  QUORL::FACTORY::Destroy();
  QUORL::LOG::DestroyInstance();
}
