// Smooth scaling of 32-bit pictures: shrinking averages the source pixels
// each target pixel covers, enlarging blends the nearest two in each
// direction, as browsers draw scaled pictures.
#pragma once

#include <cstdint>
#include <vector>

// Scales sw x sh pixels (top-down, 0xAARRGGBB, every channel alike) to
// dw x dh into out. Sizes of 0 or less, or a source shorter than sw * sh,
// leave out empty.
void ScalePixels(const uint32_t* src, int sw, int sh, int dw, int dh, std::vector<uint32_t>& out);
