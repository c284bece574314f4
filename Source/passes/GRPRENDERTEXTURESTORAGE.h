// GL storage for the render textures that cameras and lights make without
// it (an empty cube map counts as uploaded and has no GL name: whoever
// renders into it makes its GL texture). The passes that render into them
// call this once, at set-up, on the main thread.
#pragma once

class GRPRENDERTARGET;
class GRPTEXTURE;

namespace GRPRENDERTEXTURESTORAGE {

// When the target's texture has no GL name: a GL texture of the target's
// size (a cube of six faces or a 2-D texture, as the texture says; depth or
// RGBA) becomes the texture's name and is attached at the target's
// attachment point; the default framebuffer is bound again. True when the
// texture has a GL name afterwards.
bool Provide(GRPRENDERTARGET* target, bool depth);

}  // namespace GRPRENDERTEXTURESTORAGE
