// Pointer input with nothing but the engine linked: the hit test follows a node's own shape.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/button.h"
#include "core/input.h"
#include "core/layout.h"
#include "core/node.h"

TEST(EngineInput, ARotatedButtonIsHitByItsOwnShape) {
    // A bar 200 wide and 20 high turned upright: it covers x 90..110 and y 0..200 about (100, 100).
    Node root("");
    root.width = kDesignWidth;
    root.height = kDesignHeight;
    Node& turned = root.AddChild(std::make_unique<Node>("Turned"));
    turned.button = std::make_unique<Button>();
    turned.width = 200;
    turned.height = 20;
    const Vec2 centre = root.WorldPosition();
    turned.position = {100 - centre.x, 100 - centre.y};
    struct Case {
        float rotation, x, y;
        bool hit;
    };
    for (const Case c : {Case{0, 180, 100, true}, Case{0, 100, 180, false}, Case{90, 100, 180, true}, Case{90, 180, 100, false},
                         Case{-90, 100, 20, true}, Case{45, 150, 150, true}, Case{45, 150, 50, false}}) {
        SCOPED_TRACE("rotation " + std::to_string(c.rotation) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ")");
        turned.rotation = c.rotation;
        Input input(root);
        EXPECT_EQ(input.HitTest({c.x, c.y}), c.hit ? &turned : nullptr);
    }
}
