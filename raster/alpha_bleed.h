// Alpha bleeding: transparent pixels take the colour of the nearest opaque
// pixel, keeping alpha 0, so that engines that filter straight (not
// premultiplied) alpha show no dark fringe around sprites.
#pragma once

#include <cstdint>
#include <vector>

namespace treesheet {

// Within the w x h region at (x, y) of a buffer of rows stride pixels long:
// pixels whose red, green and blue equal keyColour, or whose alpha is 0, are
// transparent; each becomes (nearest opaque pixel's colour, alpha 0), the
// nearest by Euclidean distance within the region (ties to the first found).
// A region without an opaque pixel becomes transparent black.
class AlphaBleeder {
public:
    void Bleed(std::uint32_t* pixels, int stride, int x, int y, int w, int h, std::uint32_t keyColour);

private:
    // Reused between regions: nearest opaque row per pixel, then the envelope.
    std::vector<int> nearestRow_;
    std::vector<int> nearestColumn_;
    std::vector<int> envelopeSites_;
    std::vector<double> envelopeBounds_;
    std::vector<long long> columnCost_;
};

}  // namespace treesheet
