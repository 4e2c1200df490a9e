// Moving between levels: swipe thresholds, wrap-around within a pack, the guard during a slide,
// the pictures and eyes of a slide, the bubble of the fourth pack, and the desktop keys.
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/gameplay/play_fixture.h"

using namespace gameplay_test;

namespace {

// A finger over the picture, in screen pixels (y up).
constexpr float kX = 360, kY = 940;

void Drag(Play& p, float dx, float dy) {
    p.Run("drag " + std::to_string(kX) + " " + std::to_string(kY) + " " + std::to_string(kX + dx) + " " + std::to_string(kY + dy) + " 0.1");
}

void Ready(Play& p, const std::map<std::string, int>& stored = {}) {
    p.Start(stored);
    ASSERT_TRUE(p.t->game) << p.t->error;
    p.Wait(1.2);
}

}  // namespace

TEST(GameplayMoves, SwipeThresholds) {
    struct Case {
        float dx, dy;
        int level;   // where level 0 of pack 0 leads
    };
    const std::vector<Case> cases = {
        {-300, 0, 1},    // leftwards: the next level
        {300, 0, 3},     // rightwards: the previous one, wrapping
        {-240, 180, 1},  // rising by exactly 0.6
        {240, 180, 3},
        {-200, 200, 0},  // 45 degrees up
        {-200, -200, 0}, // 45 degrees down
        {-240, -180, 0}, // falling by 0.6 is too steep
        {-300, -100, 1}, // falling by about 0.32 is fine
        {0, 300, 0},     // vertical
        {0, 0, 0},       // a tap
        {-10, 0, 1},     // no minimum length
    };
    for (const Case& c : cases) {
        Play p;
        Ready(p);
        Drag(p, c.dx, c.dy);
        p.Wait(0.5);
        EXPECT_EQ(p.g->lvlID, c.level) << c.dx << " " << c.dy;
        EXPECT_EQ(p.Get("NowLevel"), c.level) << c.dx << " " << c.dy;
        EXPECT_TRUE(p.g->swipe);
    }
}

TEST(GameplayMoves, SwipesWrapWithinThePack) {
    Play p;
    Ready(p, {{"NowPack", 4}, {"NowLevel", 3}});
    Drag(p, -300, 0);
    p.Wait(0.5);
    EXPECT_EQ(p.g->packNumb, 4);
    EXPECT_EQ(p.g->lvlID, 0);
    Drag(p, 300, 0);
    p.Wait(0.5);
    EXPECT_EQ(p.g->lvlID, 3);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p4_3");
}

TEST(GameplayMoves, ASecondGestureDuringASlideIsIgnored) {
    Play p;
    Ready(p);
    Drag(p, -300, 0);
    EXPECT_FALSE(p.g->swipe);
    Drag(p, -300, 0);
    p.Wait(0.5);
    EXPECT_EQ(p.g->lvlID, 1);
    // The letter keys and delete wait for the slide as well.
    Drag(p, -300, 0);
    p.Run("tap " + Key(0));
    EXPECT_EQ(p.Field("clickcount"), 0);
    p.Wait(0.5);
    EXPECT_EQ(p.g->lvlID, 2);
}

TEST(GameplayMoves, TheSlideCarriesBothPicturesAndTheirEyes) {
    Play p;
    Ready(p);   // level 0 has no eyes; level 1 has eyes at X 12
    p.g->Swipe(true);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Incoming")["active"], true);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Incoming")["sprite"], "pictures/p0_1");
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Incoming")["x"], 805);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/IncomingEyes")["active"], true);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/IncomingEyes")["y"], 216.3);
    p.Wait(0.15);
    const double incoming = p.Node(kPlay + "/Pictures/Incoming")["x"].get<double>();
    const double centre = p.Node(kPlay + "/Pictures/Picture")["x"].get<double>();
    EXPECT_LT(incoming, 805);
    EXPECT_GT(incoming, 12);
    EXPECT_LT(centre, 0);
    EXPECT_EQ(incoming, std::round(incoming));   // the slide moves by whole units
    EXPECT_EQ(p.Node(kPlay + "/Pictures/IncomingEyes")["x"].get<double>(), incoming);   // the eyes travel with it
    p.Wait(0.2);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["active"], true);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["x"], 12);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Picture")["sprite"], "pictures/p0_1");
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Incoming")["active"], false);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/IncomingEyes")["active"], false);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Eyes")["x"], 12);
    // Back to level 0: the eyes leave with the outgoing picture and wait out of view.
    p.g->Swipe(false);
    p.Wait(0.15);
    EXPECT_GT(p.Node(kPlay + "/Pictures/Eyes")["x"].get<double>(), 12);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/IncomingEyes")["active"], false);
    p.Wait(0.2);
    EXPECT_EQ(p.g->lvlID, 0);
    EXPECT_EQ(p.Node(kPlay + "/Pictures/Eyes")["x"], 805);
}

TEST(GameplayMoves, ASwipeWaitsWhileARightAnswerMovesOnByItself) {
    Play p;
    Ready(p);
    p.Type("SUN");
    p.Wait(0.3);
    Drag(p, -300, 0);
    p.Wait(0.1);
    EXPECT_EQ(p.g->lvlID, 0);
    EXPECT_TRUE(p.g->swipe);
    p.Wait(1.0);
    // The answer's own move went to level 1, and no further.
    EXPECT_EQ(p.g->lvlID, 1);
    EXPECT_TRUE(p.Decor().canTouch);
}

TEST(GameplayMoves, TheBubblePopsOnceInTheFourthPackAndClosesAtTheNextAnswer) {
    Play p;
    Ready(p, {{"NowPack", 3}, {"NowLevel", 0}, {"KeyPoint", 1}});
    Node* jx = p.t->engine().Find(kPlay + "/Bubble");
    ASSERT_TRUE(jx);
    p.Type("CAT");
    p.Wait(0.9 + p.g->speed - 0.02);
    EXPECT_FALSE(jx->active);
    p.Wait(0.2);
    EXPECT_TRUE(jx->active);
    EXPECT_GT(jx->scale, 1.3f);
    EXPECT_FALSE(p.g->jxBuble);
    p.Wait(0.3);
    EXPECT_EQ(jx->scale, 1);
    // At rest it stands beside the picture's card, wholly on screen: the picture stays in full view.
    const auto bubble = p.Node(kPlay + "/Bubble")["rect"], card = p.Node(kPlay + "/Card")["rect"];
    auto right = [](const nlohmann::json& r) { return r[0].get<float>() + r[2].get<float>(); };
    auto top = [](const nlohmann::json& r) { return r[1].get<float>() + r[3].get<float>(); };
    EXPECT_TRUE(bubble[0] >= right(card) || right(bubble) <= card[0] || bubble[1] >= top(card) ||
                top(bubble) <= card[1])
        << "bubble " << bubble << " over card " << card;
    EXPECT_GE(bubble[0].get<float>(), 0);
    EXPECT_LE(right(bubble), 720);
    EXPECT_GE(bubble[1].get<float>(), 0);
    EXPECT_LE(top(bubble), 1280);
    // Level 1 of the pack: the key points reach 3 and the bubble shrinks away.
    ASSERT_EQ(p.g->lvlID, 1);
    p.Type("DOG");
    p.Wait(0.9 + p.g->speed + 0.3);
    EXPECT_FALSE(jx->active);
    EXPECT_EQ(jx->scale, 0);
}

TEST(GameplayMoves, TheBubbleWaitsForTheNetworkAndOtherPacksLeaveItAlone) {
    {
        Play p;
        Ready(p, {{"NowPack", 3}, {"NowLevel", 0}, {"KeyPoint", 1}});
        p.t->platform.network.reachable = false;
        p.Type("CAT");
        p.Wait(2);
        EXPECT_FALSE(p.t->engine().Find(kPlay + "/Bubble")->active);
        EXPECT_TRUE(p.g->jxBuble);
    }
    {
        Play p;
        Ready(p, {{"NowPack", 5}, {"NowLevel", 0}, {"KeyPoint", 1}});
        p.Type("CAT");
        p.Wait(2);
        EXPECT_FALSE(p.t->engine().Find(kPlay + "/Bubble")->active);
        EXPECT_TRUE(p.g->jxBuble);
    }
}

TEST(GameplayMoves, DesktopKeysTypeDeleteAndSwipe) {
    Play p;
    Ready(p);
    p.g->OnKeyboard("S");
    p.g->OnKeyboard("U");
    EXPECT_EQ(p.Field("clickcount"), 2);
    EXPECT_EQ(p.Node(Key(1))["interactable"], false);   // the first U is used
    p.g->OnKeyboard("Z");   // no key shows it
    EXPECT_EQ(p.Field("clickcount"), 2);
    p.g->OnKeyboard("Backspace");
    EXPECT_EQ(p.Field("clickcount"), 1);
    p.g->OnKeyboard("Right");
    p.Wait(0.5);
    EXPECT_EQ(p.g->lvlID, 1);
    p.g->OnKeyboard("Left");
    p.Wait(0.5);
    EXPECT_EQ(p.g->lvlID, 0);
}

TEST(GameplayMoves, DesktopKeysWaitBehindAPopupAndOnASolvedLevel) {
    Play p;
    Ready(p);
    p.g->hintShowWordsCount = 0;
    p.Run("tap " + kPlay + "/Hint2");   // the no-hints popup
    ASSERT_TRUE(p.Popups().activePopup);
    p.g->OnKeyboard("S");
    p.g->OnKeyboard("Right");
    p.Wait(0.5);
    EXPECT_EQ(p.Field("clickcount"), 0);
    EXPECT_EQ(p.g->lvlID, 0);

    Play q;
    Ready(q, {{"NowPack", 0}, {"NowLevel", 0}, {"Complete0 0", 1}});
    const auto typed = q.Field("InputAnswerArray");
    const auto clicks = q.Field("clickcount");
    q.g->OnKeyboard("S");
    q.g->OnKeyboard("Backspace");
    EXPECT_EQ(q.Field("clickcount"), clicks);
    EXPECT_EQ(q.Field("InputAnswerArray"), typed);
}

TEST(GameplayMoves, DesktopKeysComeBackOnceThePopupOverAPopupIsHidden) {
    Play p;
    Ready(p);
    ASSERT_EQ(p.t->Run("call Popups_Controller.ShowPopupInPopun 1\nwait 0.5"), "");
    p.g->OnKeyboard("S");
    EXPECT_EQ(p.Field("clickcount"), 0);
    // Hidden, it keeps its reference; the keys must not stay locked behind it.
    ASSERT_EQ(p.t->Run("call Popups_Controller.ClosePopupinPopup"), "");
    ASSERT_TRUE(p.Popups().activePopupinPopup);
    p.g->OnKeyboard("S");
    EXPECT_EQ(p.Field("clickcount"), 1);
}
