// The frames of the 3D map renderer held to recorded pictures: a corpus of
// maps (sizes, flat, steep, rough), views (turned, near, far, from below)
// and colour modes with the marker, trails, selections, the percent-change
// preview and the axes, each frame's pixels reduced to a 64-bit FNV-1a
// checksum recorded from the renderer as it drew them. Any change in any
// pixel of any frame fails its case; the failure prints the line that
// records the new checksum, for a change that is meant.
#include "app/base/graphs/MapGraphSettings.h"
#include "app/base/graphs/MapMesh.h"
#include "app/base/graphs/MapRenderer.h"
#include "app/base/graphs/tests/FakeMapModel.h"
#include "app/base/graphs/tests/TestSettings.h"
#include "framework/core/Gradient.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using graphs_test::FakeMapModel;
using vorn::ColourRgba;

// Folds the bytes in order, so moving a pixel counts as well as changing one. Each step is
// reversible for a given byte, since the multiplier is odd and the product wraps at 64 bits; two
// frames of one size that differ in a single byte therefore cannot share a sum. The recorded sums
// depend on both constants: changing either means recording the whole table again.
uint64_t pictureChecksum(const std::vector<uint8_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : pixels) {
        h ^= b;
        h *= 1099511628211ull;
    }
    return h;
}

// Axis texts of a fixed size, so that the axes lay out the same anywhere.
class PictureMetrics : public MapAxisMetrics {
public:
    // The label boxes decide which labels are drawn and where, so the recorded frames with axes
    // depend on these sizes. "12.5" counts as 28 x 11.
    std::pair<int, int> textExtent(const vorn::String& text) override { return {int(text.length()) * 7, 11}; }
    int charHeight() override { return 11; }
    // The pixel length is ignored, so the tick count stays at five whatever the view. The last
    // tick, k = 4, lands on high itself; when low equals high all five fall together.
    void valueTicks(unsigned, double low, double high, std::vector<double>& out) override {
        out.clear();
        for (int k = 0; k <= 4; ++k) out.push_back(low + k * (high - low) / 4);
    }
};

// The order of the values is tied to the table in shapeName(), which is indexed by them.
enum class Shape { Flat, Wave, Steep, Rough };
// Likewise tied to the table in viewName(). The constructor of PictureWorld turns each value into
// a camera.
enum class View { Default, Turned, Near, Far, Below };

// One frame of the corpus. A line of the table is this struct in field order, which is also the
// form the failing test prints.
struct PictureCase {
    int columns, rows;
    Shape shape;
    int colourMode;
    View view;
    // Feature bits: 1 marker, 2 trails on the wire, 4 trails on the fill,
    // 8 a soft selection, 16 the percent preview, 32 a range, 64 axes.
    int features;
    // The tests that compare two renderings with each other leave this at 0 and do not read it.
    uint64_t checksum;
};

// Gives the value of one site. Wave stays within 0 to 100. Steep puts 1000 wherever (c * 3 + r) is
// a multiple of 5, so (row 2, column 1) is a spike while its neighbour (1, 1) holds 1. Rough is
// the one shape that draws from the generator, one call for each site, so its map depends on the
// order in which sites are filled.
double valueOf(Shape shape, int r, int c, int columns, int rows, std::mt19937& random) {
    switch (shape) {
        case Shape::Flat:
            return 7.5;
        case Shape::Wave:
            return std::sin(r * 6.0 / rows) * std::cos(c * 5.0 / columns) * 50.0 + 50.0;
        case Shape::Steep:
            return (c * 3 + r) % 5 == 0 ? 1000.0 : double(r * c);
        default:
            // The engine's sequence is fixed by the C++ standard, but the way a distribution maps
            // it to doubles is left to the library, so sums for Rough maps may not carry over to
            // another standard library.
            return std::uniform_real_distribution<double>(-20.0, 80.0)(random);
    }
}

// A rotation about an axis, by columns into the model matrix.
void turn(MapGraphSettings& s, double ax, double ay, double az, double angle) {
    // The axis may have any length but zero, which would divide by zero here. Turned passes (1,
    // 0.4, 0.2), whose length is about 1.095.
    const double n = std::sqrt(ax * ax + ay * ay + az * az);
    ax /= n, ay /= n, az /= n;
    const double c = std::cos(angle), si = std::sin(angle), t = 1 - c;
    // The usual axis-and-angle rotation, written as rows. About the z axis it reduces to cos and
    // -sin in the first row, sin and cos in the second.
    const double m[3][3] = {{t * ax * ax + c, t * ax * ay - si * az, t * ax * az + si * ay},
                            {t * ax * ay + si * az, t * ay * ay + c, t * ay * az - si * ax},
                            {t * ax * az - si * ay, t * ay * az + si * ax, t * az * az + c}};
    // Starts from the identity, so a call replaces the rotation and any shift in the matrix.
    // Calling it twice with the same arguments gives the same view, which Changes::apply() relies
    // on.
    s.modelMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // The settings store columns one after another: m[0][1] goes to element 4, m[1][0] to element
    // 1.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) s.modelMatrix[std::size_t(column * 4 + row)] = float(m[row][column]);
}

// A complete map, mesh and renderer set up from one case. Two worlds built from the same case
// start out identical, and the comparison tests depend on that. As in any class the members are
// built in declaration order, so the settings exist before the mesh and renderer that take them.
struct PictureWorld {
    explicit PictureWorld(const PictureCase& k) : model(k.columns, k.rows), mesh(settings), renderer(settings) {
        // The seed comes from the size alone, 32032 for a 32 x 32 map, so a case gets the same
        // random values in every run and in every world made from it.
        std::mt19937 random(uint32_t(k.columns * 1000 + k.rows));
        // Rows outside, columns inside: swapping the loops would hand the random values to other
        // sites and change the Rough pictures.
        for (int r = 0; r < k.rows; ++r)
            for (int c = 0; c < k.columns; ++c) {
                model.set(r, c, valueOf(k.shape, r, c, k.columns, k.rows, random));
                // Spreads the states 0 to 7 over the map, three further on with each row. A 2 x 2
                // map shows 0, 1, 3 and 4.
                model.setState(r, c, uint8_t((r * 3 + c) % 8));
            }
        // Has to come before the switch below, which changes only part of the camera and leaves
        // the rest at its reset values.
        settings.resetView();
        settings.colourMode = k.colourMode;
        switch (k.view) {
            case View::Default:
                break;
            case View::Turned:
                turn(settings, 1.0, 0.4, 0.2, 0.9);
                break;
            case View::Near:
                // Moves the camera without turning the map. A z closer to 0 brings the map nearer:
                // -32 here against -120 in the Far view.
                settings.translation = {2.0f, -1.0f, -32.0f};
                break;
            case View::Far:
                turn(settings, 0.3, 1.0, 0.1, 2.2);
                settings.translation = {0.0f, 0.0f, -120.0f};
                break;
            case View::Below:
                turn(settings, 1.0, 0.0, 0.0, 2.6);
                break;
        }
        // Gives the selection the map's size before the feature bits below add sites to it.
        settings.selection.resize(uint32_t(k.columns), uint32_t(k.rows));
        // Puts the marker between sites, so that its place has to be blended: on a 16 x 16 map at
        // column 8 plus 0.3 and row 5 plus 0.1. On a map of one row the row index is 0.
        if (k.features & 1) {
            settings.ecuConnected = true;
            settings.ecuXIndex = k.columns / 2;
            settings.ecuYIndex = k.rows / 3;
            settings.ecuXFraction = 0.3;
            settings.ecuYFraction = 0.1;
        }
        // Either bit turns the trails on, and bit 4 alone decides whether they go on the fill.
        // With both bits set they are therefore drawn on the fill.
        if (k.features & (2 | 4)) {
            settings.trailMode = kTrailYes;
            // One site in five along a row gets a strong trail of 0.9; the others get 0, 0.05 or
            // 0.1 by row. Column 0, row 0 is strong, and so is column 2, row 1, as 2 * 2 + 1 = 5.
            settings.trailValue = [](int column, int row) { return (column * 2 + row) % 5 == 0 ? 0.9 : 0.05 * (row % 3); };
            settings.renderOptions[std::size_t(kRenderTrailsOnFill)] = (k.features & 4) != 0;
        }
        if (k.features & 8) {
            // The soft range and the selected sites are both in place before the weights are
            // rebuilt, since the weights are derived from them.
            settings.selection.setSoftRange(2.0);
            settings.selection.add(vorn::ModelIndex(k.rows / 2, k.columns / 2));
            settings.selection.add(vorn::ModelIndex(0, 0));
            settings.selection.rebuildWeights();
        }
        if (k.features & 16) {
            settings.percentChangeActive = true;
            settings.percentChange = 0.3;
        }
        // Selects rows 1 to 3 and columns 0 to 2 and marks the same block as the range. The minima
        // clip it to the map: on 2 x 2 it is row 1 with columns 0 and 1.
        if (k.features & 32) {
            for (int r = 1; r < std::min(4, k.rows); ++r)
                for (int c = 0; c < std::min(3, k.columns); ++c) settings.selection.add(vorn::ModelIndex(r, c));
            settings.selection.setRange(vorn::ModelIndex(1, 0),
                                        vorn::ModelIndex(std::min(3, k.rows - 1), std::min(2, k.columns - 1)));
            // Repeated because sites were added after bit 8's rebuild, or because that bit was not
            // set and no rebuild has happened yet.
            settings.selection.rebuildWeights();
        }
        // Written for both outcomes, so a case without bit 64 has no axes whatever the option's
        // default is.
        settings.renderOptions[std::size_t(kRenderShowAxes)] = (k.features & 64) != 0;
        renderer.setMesh(&mesh);
        // Frames without axes are drawn with no metrics set at all, so the corpus covers that
        // state of the renderer too.
        if (k.features & 64) renderer.setAxisMetrics(&metrics);
        // Last, because the mesh takes in the values, the trails and the settings at this point.
        mesh.setModel(&model);
    }

    // The comma expression runs testUserSettings() for its effect. As the first member it does so
    // before the map settings are built, whose colours are bound to the user's preferences.
    bool ready = (graphs_test::testUserSettings(), true);
    MapGraphSettings settings;
    FakeMapModel model;
    MapMeshAgg mesh;
    MapRendererAgg renderer;
    PictureMetrics metrics;
};

// The sums in the table belong to this frame size, 320 * 240 * 3 = 230400 bytes; another size
// means other pixels and other sums.
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

// Each case gets a new world, so its picture is a first frame and cannot depend on the cases
// before it.
uint64_t renderCase(const PictureCase& k) {
    PictureWorld w(k);
    // The fill is a fixed value, so a pixel the renderer failed to write would still give the same
    // sum in each run.
    std::vector<uint8_t> pixels(std::size_t(kPictureWidth) * kPictureHeight * 3, 0x5a);
    // Rows follow one another without padding, 960 bytes each, and the resolution is 100 dpi.
    w.renderer.render(MapFrame{pixels.data(), kPictureWidth * 3, kPictureWidth, kPictureHeight, 100});
    return pictureChecksum(pixels);
}

// Spells the names as they stand in the table, so that the printed line can be pasted back as
// code. A new shape needs an entry here at the same place as in the enum, because the lookup has
// no bounds check.
const char* shapeName(Shape s) {
    static const char* names[] = {"Shape::Flat", "Shape::Wave", "Shape::Steep", "Shape::Rough"};
    return names[int(s)];
}
// Same rule as shapeName(): one entry for each view, in the order of the enum.
const char* viewName(View v) {
    static const char* names[] = {"View::Default", "View::Turned", "View::Near", "View::Far", "View::Below"};
    return names[int(v)];
}

// clang-format off
const PictureCase kPictureCases[] = {
    {2, 2, Shape::Flat, kColourGraphSolid, View::Default, 0, 0x38d3bb9286363b26ull},
    {2, 2, Shape::Flat, kColourGraphSolid, View::Turned, 9, 0xa531164cd856632full},
    {2, 2, Shape::Flat, kColourGraphSolid, View::Near, 18, 0x6c20bf852ebbea77ull},
    {2, 2, Shape::Flat, kColourGraphSolid, View::Far, 5, 0xd93192b33bf1d8c3ull},
    {2, 2, Shape::Flat, kColourGraphSolid, View::Below, 96, 0xf6a2d39ff453b8d7ull},
    {2, 2, Shape::Flat, kColourGraphState, View::Default, 123, 0x8f04226cf663fa7bull},
    {2, 2, Shape::Flat, kColourGraphState, View::Turned, 69, 0xfdede121f07b8835ull},
    {2, 2, Shape::Flat, kColourGraphState, View::Near, 35, 0x4b947149fa33dc2cull},
    {2, 2, Shape::Flat, kColourGraphState, View::Far, 0, 0x272985a05c0dea92ull},
    {2, 2, Shape::Flat, kColourGraphState, View::Below, 9, 0xe1602ee4182db66aull},
    {2, 2, Shape::Flat, kColourGraphGradient, View::Default, 18, 0x8a4737c138a5bd19ull},
    {2, 2, Shape::Flat, kColourGraphGradient, View::Turned, 5, 0xecfdb08891eab0bdull},
    {2, 2, Shape::Flat, kColourGraphGradient, View::Near, 96, 0x073382a5d34cb374ull},
    {2, 2, Shape::Flat, kColourGraphGradient, View::Far, 123, 0x51b528a7629f253bull},
    {2, 2, Shape::Flat, kColourGraphGradient, View::Below, 69, 0x50f5606c574083e6ull},
    {2, 2, Shape::Flat, kColourGraphStateAndGradient, View::Default, 35, 0x6c637395b7d818baull},
    {2, 2, Shape::Flat, kColourGraphStateAndGradient, View::Turned, 0, 0x6ec26fb5d0ab7df5ull},
    {2, 2, Shape::Flat, kColourGraphStateAndGradient, View::Near, 9, 0x7a7ebbb87cbf91b8ull},
    {2, 2, Shape::Flat, kColourGraphStateAndGradient, View::Far, 18, 0x4cb828cfd3d3f4f9ull},
    {2, 2, Shape::Flat, kColourGraphStateAndGradient, View::Below, 5, 0xcce90fffc1c0a9b1ull},
    {6, 1, Shape::Wave, kColourGraphSolid, View::Default, 96, 0xa89f6f824bc6b401ull},
    {6, 1, Shape::Wave, kColourGraphSolid, View::Turned, 123, 0x17f67871d1ddc884ull},
    {6, 1, Shape::Wave, kColourGraphSolid, View::Near, 69, 0x41b173fc2d7eec0aull},
    {6, 1, Shape::Wave, kColourGraphSolid, View::Far, 35, 0x70c8d48876a9fdeaull},
    {6, 1, Shape::Wave, kColourGraphSolid, View::Below, 0, 0x16bb6e2d6dc37246ull},
    {6, 1, Shape::Wave, kColourGraphState, View::Default, 9, 0x7f6f149c3c9f4199ull},
    {6, 1, Shape::Wave, kColourGraphState, View::Turned, 18, 0xbb867c4273bddee1ull},
    {6, 1, Shape::Wave, kColourGraphState, View::Near, 5, 0x4225e4910b8f5e36ull},
    {6, 1, Shape::Wave, kColourGraphState, View::Far, 96, 0x3c5305ff76637dbcull},
    {6, 1, Shape::Wave, kColourGraphState, View::Below, 123, 0xb4618e43bf8fc24dull},
    {6, 1, Shape::Wave, kColourGraphGradient, View::Default, 69, 0x327c03c017131bf8ull},
    {6, 1, Shape::Wave, kColourGraphGradient, View::Turned, 35, 0x0930d9a7b5f0379cull},
    {6, 1, Shape::Wave, kColourGraphGradient, View::Near, 0, 0x1749370ee9317dd0ull},
    {6, 1, Shape::Wave, kColourGraphGradient, View::Far, 9, 0x7007684254e5c50aull},
    {6, 1, Shape::Wave, kColourGraphGradient, View::Below, 18, 0x50c30c04d0c1900dull},
    {6, 1, Shape::Wave, kColourGraphStateAndGradient, View::Default, 5, 0x2b43c81070f80182ull},
    {6, 1, Shape::Wave, kColourGraphStateAndGradient, View::Turned, 96, 0x1dbe3e46e5b6e6c3ull},
    {6, 1, Shape::Wave, kColourGraphStateAndGradient, View::Near, 123, 0x157943f999da4cfaull},
    {6, 1, Shape::Wave, kColourGraphStateAndGradient, View::Far, 69, 0xac95bea475114c3bull},
    {6, 1, Shape::Wave, kColourGraphStateAndGradient, View::Below, 35, 0x31b826300f1e2cddull},
    {5, 7, Shape::Steep, kColourGraphSolid, View::Default, 0, 0xe843008c0750ad66ull},
    {5, 7, Shape::Steep, kColourGraphSolid, View::Turned, 9, 0xc0beb0546632180eull},
    {5, 7, Shape::Steep, kColourGraphSolid, View::Near, 18, 0x56e55ae4cf191c9bull},
    {5, 7, Shape::Steep, kColourGraphSolid, View::Far, 5, 0xc6a2eedf46ad7d6cull},
    {5, 7, Shape::Steep, kColourGraphSolid, View::Below, 96, 0x6c8b0da88140a909ull},
    {5, 7, Shape::Steep, kColourGraphState, View::Default, 123, 0x6683568e9cd358bdull},
    {5, 7, Shape::Steep, kColourGraphState, View::Turned, 69, 0xe480d6eb0a34e550ull},
    {5, 7, Shape::Steep, kColourGraphState, View::Near, 35, 0x45cf6c88bd85d073ull},
    {5, 7, Shape::Steep, kColourGraphState, View::Far, 0, 0x3fe0693d14e840bfull},
    {5, 7, Shape::Steep, kColourGraphState, View::Below, 9, 0xca4805061bcd02ccull},
    {5, 7, Shape::Steep, kColourGraphGradient, View::Default, 18, 0x9ca0400bb48889f8ull},
    {5, 7, Shape::Steep, kColourGraphGradient, View::Turned, 5, 0x2a330e161b00572aull},
    {5, 7, Shape::Steep, kColourGraphGradient, View::Near, 96, 0x826db5ca9be7830full},
    {5, 7, Shape::Steep, kColourGraphGradient, View::Far, 123, 0x60fd2b9c397d2ad3ull},
    {5, 7, Shape::Steep, kColourGraphGradient, View::Below, 69, 0x7040cfcf84307a45ull},
    {5, 7, Shape::Steep, kColourGraphStateAndGradient, View::Default, 35, 0xe752801398ab66beull},
    {5, 7, Shape::Steep, kColourGraphStateAndGradient, View::Turned, 0, 0x9d99ce43eb6f139aull},
    {5, 7, Shape::Steep, kColourGraphStateAndGradient, View::Near, 9, 0x3adaedfcef910556ull},
    {5, 7, Shape::Steep, kColourGraphStateAndGradient, View::Far, 18, 0xb55c51103095940aull},
    {5, 7, Shape::Steep, kColourGraphStateAndGradient, View::Below, 5, 0x99ba95e41e18b151ull},
    {16, 16, Shape::Wave, kColourGraphSolid, View::Default, 96, 0xd2dcd3550ffde5d3ull},
    {16, 16, Shape::Wave, kColourGraphSolid, View::Turned, 123, 0x534faf99d2dde3a9ull},
    {16, 16, Shape::Wave, kColourGraphSolid, View::Near, 69, 0x0a722b40c9d7676aull},
    {16, 16, Shape::Wave, kColourGraphSolid, View::Far, 35, 0xbd0c3f6b79c719f3ull},
    {16, 16, Shape::Wave, kColourGraphSolid, View::Below, 0, 0xc86698023312b35bull},
    {16, 16, Shape::Wave, kColourGraphState, View::Default, 9, 0xdcc2ab923cb0f985ull},
    {16, 16, Shape::Wave, kColourGraphState, View::Turned, 18, 0x46b586073c4ade64ull},
    {16, 16, Shape::Wave, kColourGraphState, View::Near, 5, 0x2e58db571b9fc615ull},
    {16, 16, Shape::Wave, kColourGraphState, View::Far, 96, 0x6a2ebe38c9c2d7a6ull},
    {16, 16, Shape::Wave, kColourGraphState, View::Below, 123, 0xf1e91d8b312dacc7ull},
    {16, 16, Shape::Wave, kColourGraphGradient, View::Default, 69, 0x354ec9fda6c0b6daull},
    {16, 16, Shape::Wave, kColourGraphGradient, View::Turned, 35, 0x2fbfc69d2120af54ull},
    {16, 16, Shape::Wave, kColourGraphGradient, View::Near, 0, 0x56f808b9f8195002ull},
    {16, 16, Shape::Wave, kColourGraphGradient, View::Far, 9, 0x9a52ee4c28fc967cull},
    {16, 16, Shape::Wave, kColourGraphGradient, View::Below, 18, 0x5ac8fd0443f71635ull},
    {16, 16, Shape::Wave, kColourGraphStateAndGradient, View::Default, 5, 0x474bd1b0bee3d689ull},
    {16, 16, Shape::Wave, kColourGraphStateAndGradient, View::Turned, 96, 0x17d06d4737f80312ull},
    {16, 16, Shape::Wave, kColourGraphStateAndGradient, View::Near, 123, 0x38ef839dbdc35328ull},
    {16, 16, Shape::Wave, kColourGraphStateAndGradient, View::Far, 69, 0x8ef02bf000a102eeull},
    {16, 16, Shape::Wave, kColourGraphStateAndGradient, View::Below, 35, 0x6884055547b331cfull},
    {32, 32, Shape::Rough, kColourGraphSolid, View::Default, 0, 0xec0c500d2eb31d71ull},
    {32, 32, Shape::Rough, kColourGraphSolid, View::Turned, 9, 0x7ea00a269a2a4b03ull},
    {32, 32, Shape::Rough, kColourGraphSolid, View::Near, 18, 0x0ab25c840dea68a0ull},
    {32, 32, Shape::Rough, kColourGraphSolid, View::Far, 5, 0x900998226e623244ull},
    {32, 32, Shape::Rough, kColourGraphSolid, View::Below, 96, 0x3447abce95871c72ull},
    {32, 32, Shape::Rough, kColourGraphState, View::Default, 123, 0x3e1a1f354e2c57eaull},
    {32, 32, Shape::Rough, kColourGraphState, View::Turned, 69, 0xbc806a3c02921678ull},
    {32, 32, Shape::Rough, kColourGraphState, View::Near, 35, 0x6c9ef88121a9f679ull},
    {32, 32, Shape::Rough, kColourGraphState, View::Far, 0, 0x89bf5e2f14f3ae91ull},
    {32, 32, Shape::Rough, kColourGraphState, View::Below, 9, 0x71448c7925531564ull},
    {32, 32, Shape::Rough, kColourGraphGradient, View::Default, 18, 0xa7e0bb986620928aull},
    {32, 32, Shape::Rough, kColourGraphGradient, View::Turned, 5, 0xd1842a181d530121ull},
    {32, 32, Shape::Rough, kColourGraphGradient, View::Near, 96, 0x58f94ba20ee99abbull},
    {32, 32, Shape::Rough, kColourGraphGradient, View::Far, 123, 0xcbc749df73bad03dull},
    {32, 32, Shape::Rough, kColourGraphGradient, View::Below, 69, 0x6d8e940961ffd683ull},
    {32, 32, Shape::Rough, kColourGraphStateAndGradient, View::Default, 35, 0xcd5d5b20ab40d3dfull},
    {32, 32, Shape::Rough, kColourGraphStateAndGradient, View::Turned, 0, 0xb765f99e81a577b9ull},
    {32, 32, Shape::Rough, kColourGraphStateAndGradient, View::Near, 9, 0xebc0c467cbfdbd1bull},
    {32, 32, Shape::Rough, kColourGraphStateAndGradient, View::Far, 18, 0x4c01d0d3914b669bull},
    {32, 32, Shape::Rough, kColourGraphStateAndGradient, View::Below, 5, 0x5ea343f9042523f5ull},
    {40, 12, Shape::Steep, kColourGraphSolid, View::Default, 96, 0x39c1ed531631884bull},
    {40, 12, Shape::Steep, kColourGraphSolid, View::Turned, 123, 0xb3884b99bc89676cull},
    {40, 12, Shape::Steep, kColourGraphSolid, View::Near, 69, 0xda11901ea559b87dull},
    {40, 12, Shape::Steep, kColourGraphSolid, View::Far, 35, 0x1abdc0756467d0d5ull},
    {40, 12, Shape::Steep, kColourGraphSolid, View::Below, 0, 0xb5e50f092ca74141ull},
    {40, 12, Shape::Steep, kColourGraphState, View::Default, 9, 0xf30b773c2ac42e0aull},
    {40, 12, Shape::Steep, kColourGraphState, View::Turned, 18, 0x898a19c8315d7befull},
    {40, 12, Shape::Steep, kColourGraphState, View::Near, 5, 0xf0bcef8607f48686ull},
    {40, 12, Shape::Steep, kColourGraphState, View::Far, 96, 0x8e5f2061b083b209ull},
    {40, 12, Shape::Steep, kColourGraphState, View::Below, 123, 0xa390524152cc6633ull},
    {40, 12, Shape::Steep, kColourGraphGradient, View::Default, 69, 0xb3825dae87ebfaa5ull},
    {40, 12, Shape::Steep, kColourGraphGradient, View::Turned, 35, 0xe3e1b34106a35cbbull},
    {40, 12, Shape::Steep, kColourGraphGradient, View::Near, 0, 0xc84462361d8c6716ull},
    {40, 12, Shape::Steep, kColourGraphGradient, View::Far, 9, 0x096c5ef138ff7ed8ull},
    {40, 12, Shape::Steep, kColourGraphGradient, View::Below, 18, 0x3f5aedb1430cafc6ull},
    {40, 12, Shape::Steep, kColourGraphStateAndGradient, View::Default, 5, 0xfabfb702a89a559aull},
    {40, 12, Shape::Steep, kColourGraphStateAndGradient, View::Turned, 96, 0xb23f69a28dfbb243ull},
    {40, 12, Shape::Steep, kColourGraphStateAndGradient, View::Near, 123, 0xd3fa8ac937a368afull},
    {40, 12, Shape::Steep, kColourGraphStateAndGradient, View::Far, 69, 0x7d0543c639609feaull},
    {40, 12, Shape::Steep, kColourGraphStateAndGradient, View::Below, 35, 0x3cf8cd8df95be155ull},
    {24, 24, Shape::Flat, kColourGraphSolid, View::Default, 0, 0x1ca68640719780c1ull},
    {24, 24, Shape::Flat, kColourGraphSolid, View::Turned, 9, 0xaf47b7bee1401aa2ull},
    {24, 24, Shape::Flat, kColourGraphSolid, View::Near, 18, 0x4dd69a2b8ba43b98ull},
    {24, 24, Shape::Flat, kColourGraphSolid, View::Far, 5, 0x02b4bb1b85b7efa9ull},
    {24, 24, Shape::Flat, kColourGraphSolid, View::Below, 96, 0x13276f82aee7260dull},
    {24, 24, Shape::Flat, kColourGraphState, View::Default, 123, 0xd3e1bc0100f67872ull},
    {24, 24, Shape::Flat, kColourGraphState, View::Turned, 69, 0x2ebac3afcdd7bb6aull},
    {24, 24, Shape::Flat, kColourGraphState, View::Near, 35, 0x13072515f24a3630ull},
    {24, 24, Shape::Flat, kColourGraphState, View::Far, 0, 0xbf1b630a8aef0953ull},
    {24, 24, Shape::Flat, kColourGraphState, View::Below, 9, 0xf0968f17ec51a5a5ull},
    {24, 24, Shape::Flat, kColourGraphGradient, View::Default, 18, 0xf452f0d0202ba964ull},
    {24, 24, Shape::Flat, kColourGraphGradient, View::Turned, 5, 0x9e10a9ed74f28ea7ull},
    {24, 24, Shape::Flat, kColourGraphGradient, View::Near, 96, 0x01e69710799db8f9ull},
    {24, 24, Shape::Flat, kColourGraphGradient, View::Far, 123, 0xd1d90c54935f4004ull},
    {24, 24, Shape::Flat, kColourGraphGradient, View::Below, 69, 0x1c3767703accb212ull},
    {24, 24, Shape::Flat, kColourGraphStateAndGradient, View::Default, 35, 0xeae2eb4e3040e343ull},
    {24, 24, Shape::Flat, kColourGraphStateAndGradient, View::Turned, 0, 0xaab3263e3e048645ull},
    {24, 24, Shape::Flat, kColourGraphStateAndGradient, View::Near, 9, 0x08cd409cb157e0e7ull},
    {24, 24, Shape::Flat, kColourGraphStateAndGradient, View::Far, 18, 0x74a20935620a7cd3ull},
    {24, 24, Shape::Flat, kColourGraphStateAndGradient, View::Below, 5, 0x9da9668f367f5efaull},
};
// clang-format on

TEST(MapRendererPictures, EveryFrameOfTheCorpusKeepsItsPixels) {
    int failures = 0;
    for (const PictureCase& k : kPictureCases) {
        const uint64_t got = renderCase(k);
        // Goes on after a mismatch, so one run prints the new line for each frame that changed and
        // not just the first.
        if (got == k.checksum) continue;
        ++failures;
        char line[200];
        // The sum is padded to 16 digits, which keeps leading zeros such as those in
        // 0x073382a5d34cb374. The colour mode comes out as its number, while shape and view come
        // out as names.
        std::snprintf(line, sizeof line, "    {%d, %d, %s, %d, %s, %d, 0x%016" PRIx64 "ull},", k.columns, k.rows,
                      shapeName(k.shape), k.colourMode, viewName(k.view), k.features, got);
        ADD_FAILURE() << "the frame changed; its line now reads\n" << line;
    }
    EXPECT_EQ(failures, 0);
}

// The state a series of changes has reached, applied alike to the world
// that keeps its picture and to a fresh one.
struct Changes {
    // The marker starts at column 0, row 0 here; the tests copy the world's own marker in first,
    // or the first apply() would move it.
    int ecuX = 0, ecuY = 0;
    double ecuFraction = 0.0;
    // The index counts along rows, row * columns + column, so on a map 16 wide 18 means row 1,
    // column 2. Entries are applied in the order they were added, so a later edit of the same cell
    // wins.
    std::vector<std::pair<int, double>> cells;  // index, value
    std::vector<std::pair<int, uint8_t>> states;
    int trailPhase = 0;
    // -1 stands for no selected site; 0 is a valid index.
    int selected = -1;
    bool turned = false;
    bool newGradient = false;
    ColourRgba background{};
    // Kept apart from the colour, because no colour value is free to mean "not set".
    bool backgroundSet = false;
    int width = kPictureWidth, height = kPictureHeight;

    // The kept world gets this after every step, a fresh world only once, and both must end up in
    // the same state. The steps here therefore set values outright and never add to what is there;
    // a relative change would pile up in the kept world alone. Only a set flag or a listed entry
    // has an effect, so nothing is ever undone.
    void apply(PictureWorld& w, const PictureCase& k) const {
        w.settings.ecuXIndex = ecuX;
        w.settings.ecuYIndex = ecuY;
        w.settings.ecuXFraction = ecuFraction;
        for (const auto& [index, value] : cells) w.model.set(index / k.columns, index % k.columns, value);
        for (const auto& [index, state] : states) w.model.setState(index / k.columns, index % k.columns, state);
        // Copied into a local so that the function stored in the settings holds its own number.
        // Using the member directly would capture this, and the stored function would then follow
        // later changes of the object or outlive it.
        const int phase = trailPhase;
        // Replaces the trail function of the case for every case, but the trail mode is left
        // alone. Raising the phase by one shifts the strong sites by one column.
        w.settings.trailValue = [phase](int column, int row) { return (column + row + phase) % 4 == 0 ? 0.9 : 0.02; };
        if (selected >= 0) {
            w.settings.selection.add(vorn::ModelIndex(selected / k.columns, selected % k.columns));
            w.settings.selection.rebuildWeights();
        }
        // Replaces the rotation that the case's view had set, as turn() starts from the identity;
        // the translation of a Near view stays.
        if (turned) turn(w.settings, 0.2, 0.3, 1.0, 0.05);
        if (newGradient)
            w.settings.gradient.setGradient(vorn::Gradient(vorn::SmartColour(ColourRgba{250, 250, 0, 255}),
                                                           vorn::SmartColour(ColourRgba{0, 40, 200, 255})));
        if (backgroundSet) w.settings.colours[kMapGraphBackground].setColour(background);
        // The values, states and trails were changed behind the mesh's back, so it has to read
        // them again before the next frame.
        w.mesh.rebuild();
    }
};

// Draws one frame into a new buffer prefilled with junk. Two calls with different junk can only
// agree if every pixel was written, including those the renderer took from its kept picture.
std::vector<uint8_t> renderInto(PictureWorld& w, int width, int height, uint8_t junk) {
    // The window draws its texts over the frame, so what the buffer holds
    // before must not matter.
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 3, junk);
    w.renderer.render(MapFrame{pixels.data(), width * 3, width, height, 100});
    return pixels;
}

TEST(MapRendererPictures, AKeptPictureRedrawsToWhatAFreshFrameShows) {
    const PictureCase cases[] = {
        {16, 16, Shape::Wave, kColourGraphGradient, View::Default, 1 | 2 | 8 | 16 | 32 | 64, 0},
        {12, 9, Shape::Steep, kColourGraphState, View::Turned, 1 | 4 | 8, 0},
        {32, 32, Shape::Rough, kColourGraphStateAndGradient, View::Near, 1 | 2 | 16, 0},
        {24, 24, Shape::Flat, kColourGraphSolid, View::Default, 1 | 2 | 64, 0},
        // Enough equal keys that a moved marker shuffles them in the sort.
        {70, 70, Shape::Steep, kColourGraphState, View::Default, 1 | 8, 0},
        {60, 60, Shape::Wave, kColourGraphGradient, View::Turned, 1 | 2, 0},
    };
    // Each step changes the state, and says whether the camera and the
    // window stay, so that the last picture may be kept.
    using Step = std::pair<const char*, std::function<bool(Changes&, const PictureCase&)>>;
    // Each function makes its change through the comma operator and then returns the flag. True
    // means only that the camera, the window and the background stayed; the renderer may still
    // redraw everything, as it may after the edit to 5000, which stretches the value range and so
    // can move every height. The steps build on one another, so their order is part of the test.
    const std::vector<Step> steps = {
        {"first frame", [](Changes&, const PictureCase&) { return false; }},
        {"nothing changed", [](Changes&, const PictureCase&) { return true; }},
        {"site moved a tenth", [](Changes& c, const PictureCase&) { return c.ecuFraction = 0.1, true; }},
        {"site moved a column", [](Changes& c, const PictureCase&) { return ++c.ecuX, true; }},
        {"site moved a row", [](Changes& c, const PictureCase& k) { return c.ecuY = k.rows / 2, true; }},
        {"cell edited inside the range",
         [](Changes& c, const PictureCase& k) { return c.cells.emplace_back(k.columns + 2, 8.0), true; }},
        {"cell edited again", [](Changes& c, const PictureCase& k) { return c.cells.emplace_back(k.columns + 2, 9.5), true; }},
        {"cell edited past the range",
         [](Changes& c, const PictureCase& k) { return c.cells.emplace_back(k.columns * 2 + 3, 5000.0), true; }},
        {"cell's state changed",
         [](Changes& c, const PictureCase& k) { return c.states.emplace_back(k.columns + 1, uint8_t(5)), true; }},
        {"trails moved", [](Changes& c, const PictureCase&) { return ++c.trailPhase, true; }},
        {"site selected", [](Changes& c, const PictureCase& k) { return c.selected = k.columns * 2 + 1, true; }},
        {"gradient changed", [](Changes& c, const PictureCase&) { return c.newGradient = true, true; }},
        {"camera turned", [](Changes& c, const PictureCase&) { return c.turned = true, false; }},
        {"site moved after the turn", [](Changes& c, const PictureCase&) { return c.ecuFraction = 0.6, true; }},
        {"background changed",
         [](Changes& c, const PictureCase&) { return c.background = ColourRgba{90, 10, 10, 255}, c.backgroundSet = true, false; }},
        {"window resized", [](Changes& c, const PictureCase&) { return c.width = 300, c.height = 260, false; }},
        {"site moved in the new window", [](Changes& c, const PictureCase&) { return c.ecuFraction = 0.9, true; }},
    };
    for (const PictureCase& k : cases) {
        // Lives through all the steps of a case, so that its renderer has an earlier picture to
        // build on.
        PictureWorld kept(k);
        Changes changes;
        // Starts from the marker the constructor placed, column 8 and row 5 for the 16 x 16 map,
        // so the first frame shows the case unchanged.
        changes.ecuX = kept.settings.ecuXIndex;
        changes.ecuY = kept.settings.ecuYIndex;
        int keptFrames = 0;
        for (std::size_t s = 0; s < steps.size(); ++s) {
            // Run before apply(), since it edits the changes that apply() then carries over.
            const bool still = steps[s].second(changes, k);
            changes.apply(kept, k);
            // The junk differs from step to step, 37 at step 1 and 3 at step 7 after wrapping at
            // 256, so bytes left over from the buffer would not match the fresh frame's.
            const std::vector<uint8_t> got = renderInto(kept, changes.width, changes.height, uint8_t(s * 37));
            // Read straight after the frame, as it describes the last one drawn.
            const MapPixelBox redrawn = kept.renderer.redrawn();
            // Has no earlier picture, so it must draw everything. It gets all changes so far in
            // one go and serves as the reference.
            PictureWorld fresh(k);
            changes.apply(fresh, k);
            const std::vector<uint8_t> want = renderInto(fresh, changes.width, changes.height, 0);
            // Compares inside ASSERT_TRUE so that a failure prints the case and the step instead
            // of the pixel bytes. It ends the test at once, because later steps would build on the
            // wrong picture.
            ASSERT_TRUE(got == want) << k.columns << " x " << k.rows << ", after \"" << steps[s].first << "\"";
            // The box includes its right and bottom pixels, so a full frame 320 wide ends at 319.
            const bool whole = redrawn.left == 0 && redrawn.top == 0 && redrawn.right == changes.width - 1 &&
                               redrawn.bottom == changes.height - 1;
            if (!still) {
                EXPECT_TRUE(whole) << "a moved camera or a new window draws everything: " << steps[s].first;
            }
            // A still step that redraws everything is allowed and just not counted. The total is
            // checked after the steps, so a renderer that never reuses its picture fails even
            // though its pixels are right.
            if (still && !whole) ++keptFrames;
        }
        // Nothing changed, a moved site, an edit inside the range and the
        // trails leave most of the picture standing.
        EXPECT_GE(keptFrames, 4) << k.columns << " x " << k.rows;
    }
}

}  // namespace

// A large map's steps are made on several threads and its rows drawn in
// bands: the steps, their order and every pixel are those of one thread,
// in every colour mode and with the marker, trails, selections, the
// preview and the axes on; kept pictures redrawn alike.
TEST(MapRendererPictures, FramesAreTheSameOnOneThreadAndOnMany) {
    const PictureCase cases[] = {
        {100, 100, Shape::Wave, kColourGraphGradient, View::Default, 1 | 2 | 8 | 16, 0},
        {90, 70, Shape::Rough, kColourGraphState, View::Turned, 1 | 4 | 8 | 32 | 64, 0},
        {64, 64, Shape::Steep, kColourGraphStateAndGradient, View::Near, 1 | 2 | 16 | 64, 0},
        {80, 50, Shape::Flat, kColourGraphSolid, View::Below, 1 | 8 | 32, 0},
    };
    for (const PictureCase& k : cases) {
        // Built from the same case, so any difference between the two can only come from the
        // thread limit.
        PictureWorld one(k), many(k);
        one.renderer.setThreadLimit(1);
        many.renderer.setThreadLimit(6);
        Changes changes;
        changes.ecuX = one.settings.ecuXIndex;
        changes.ecuY = one.settings.ecuYIndex;
        // The changes add up: frame 0 is the case as built, then the marker moves, then one cell
        // is edited, then the camera turns. Both renderers live through all four frames, so frames
        // 1 and 2 also compare what each does with its kept picture.
        for (int frame = 0; frame < 4; ++frame) {
            if (frame == 1) changes.ecuFraction = 0.7;
            // Row 3, column 4 of the map.
            if (frame == 2) changes.cells.emplace_back(k.columns * 3 + 4, 40.0);
            if (frame == 3) changes.turned = true;
            changes.apply(one, k);
            changes.apply(many, k);
            // The two buffers start out with different bytes, 0 and 200, so a pixel that neither
            // renderer wrote would show up as a difference.
            const std::vector<uint8_t> want = renderInto(one, 640, 480, 0);
            const std::vector<uint8_t> got = renderInto(many, 640, 480, 200);
            // The count is checked first and stops the test, because its failure prints two
            // readable numbers.
            ASSERT_EQ(one.renderer.steps().size(), many.renderer.steps().size()) << k.columns << " x " << k.rows;
            // Equal lists mean the same steps in the same order. This check does not stop the
            // test, so the pixels are still compared and it becomes clear whether a changed step
            // can be seen.
            EXPECT_TRUE(one.renderer.steps() == many.renderer.steps()) << k.columns << " x " << k.rows << ", frame " << frame;
            ASSERT_TRUE(got == want) << k.columns << " x " << k.rows << ", frame " << frame;
        }
    }
}
