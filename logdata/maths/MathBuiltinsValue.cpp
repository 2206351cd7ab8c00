// The built-ins that work lane by lane on their arguments alone: real
// maths, conversions, lists and choice, bits and raw values, CAN signals,
// noise, the correction of a tilted acceleration sensor and the distance
// between two points.

#include "framework/core/Geodesy.h"
#include "logdata/maths/MathBuiltinOps.h"
#include "logdata/maths/MathBuiltinSupport.h"
#include "logdata/maths/MathMessages.h"
#include "logdata/maths/MathProgram.h"
#include "logdata/maths/MathVM.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

namespace yev::builtin {

namespace {

using mathtext::decimal;
using mathtext::fill;

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

template <double (*F)(double)>
bool realFunction(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castF64(b);
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(F(b.lanes[i].real()));
    // Each lane is now real, so the flag can be set without a recount; it concerns the kinds of
    // the lanes, not their values.
    b.uniform = true;
    return true;
}

// A raw-value function: the lane keeps the kind the raw cast gave it.
template <uint64_t (*F)(uint64_t)>
bool bitFunction(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castRaw(b);
    // Only the bits change. The raw cast may leave lanes of different kinds, which is why the flag
    // is recomputed afterwards.
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i].bits = F(b.lanes[i].bits);
    b.uniform = true;
    vm.recomputeUniform(b);
    return true;
}

double sqrOf(double x) { return x * x; }
// The fraction keeps the sign of x: -2.75 gives -0.75. An infinity gives NaN, being subtracted
// from itself.
double fracOf(double x) { return x - std::trunc(x); }
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Adding 0.0 turns a negative zero into a
// plain one, as for -0.3, where ceil(-0.8) is -0.0.
double roundOf(double x) { return x < 0 ? std::ceil(x - 0.5) + 0.0 : std::floor(x + 0.5); }
double degToRadOf(double x) { return x * 0.017453292519943295; }
double radToDegOf(double x) { return x * 180.0 / kPi; }
// These wrappers give realFunction a single double-to-double function to bind. The std:: is needed
// because this namespace has functions of the same names that take a MathVM.
double sinOf(double x) { return std::sin(x); }
double cosOf(double x) { return std::cos(x); }
double tanOf(double x) { return std::tan(x); }
double asinOf(double x) { return std::asin(x); }
double acosOf(double x) { return std::acos(x); }
double atanOf(double x) { return std::atan(x); }
double sinhOf(double x) { return std::sinh(x); }
double coshOf(double x) { return std::cosh(x); }
double tanhOf(double x) { return std::tanh(x); }
double expOf(double x) { return std::exp(x); }
// Unlike the inverse hyperbolic functions below, this doesn't throw: 0 gives minus infinity and a
// negative number gives NaN.
double lnOf(double x) { return std::log(x); }
double log10Of(double x) { return std::log10(x); }
double floorOf(double x) { return std::floor(x); }
double ceilOf(double x) { return std::ceil(x); }
double sqrtOf(double x) { return std::sqrt(x); }

// The inverse hyperbolic functions refuse what lies outside their domain
// instead of answering NaN, so a wrong input shows as an error.
double asinhOf(double x) {
    // Every finite number is in the domain, so only the infinities and NaN are refused.
    if (!std::isfinite(x)) throw MathVMException("Invalid value passed to asinh function");
    return std::asinh(x);
}
double acoshOf(double x) {
    // Written as a negated >= so that NaN is refused too; x < 1.0 would let it through.
    if (!(x >= 1.0)) throw MathVMException("Invalid value passed to acosh function");
    return std::acosh(x);
}
// At exactly -1 and 1 the result is the infinity of that sign.
double atanhOf(double x) {
    if (!(x >= -1.0 && x <= 1.0)) throw MathVMException("Invalid value passed to atanh function");
    return std::atanh(x);
}

// Reads the low 16 bits only and drops the rest: 0x1234 gives 0x3412, and so does 0xFF1234.
uint64_t eswap16Of(uint64_t v) { return ((v & 0xFF) << 8) | ((v >> 8) & 0xFF); }
uint64_t eswap32Of(uint64_t v) {
    return ((v & 0xFF) << 24) | ((v & 0xFF00) << 8) | ((v >> 8) & 0xFF00) | ((v >> 24) & 0xFF);
}
uint64_t eswap64Of(uint64_t v) {
    uint64_t r = 0;
    // Byte k moves to place 7 - k, so the lowest byte ends up on top.
    for (int k = 0; k < 8; ++k) r |= ((v >> (8 * k)) & 0xFF) << (8 * (7 - k));
    return r;
}
template <int N>
uint64_t bitrevOf(uint64_t v) {
    uint64_t r = 0;
    // Bit k moves to N - 1 - k, and bits from N upwards are ignored: with N = 8, 0x01 gives 0x80
    // and 0x100 gives 0.
    for (int k = 0; k < N; ++k)
        if (v >> k & 1) r |= uint64_t(1) << (N - 1 - k);
    return r;
}
uint64_t log2Of(uint64_t v) {
    uint64_t p = 0;
    // Counts the halvings until 1 is reached, which is the logarithm rounded down: 1000 gives 9.
    // Both 0 and 1 give 0 without entering the loop.
    for (uint64_t x = v; x > 1; x >>= 1) ++p;
    return p;
}

// 2^k - 1 for k = ((nbits - 1) mod 32) + 1: 0 stands for 32.
uint64_t maskOf(uint64_t nbits) {
    // For 0 the unsigned subtraction wraps to 2^64 - 1, whose remainder is 31, so k is 32. 12
    // gives the mask 0xFFF, and 33 starts again at one bit.
    const uint64_t k = ((nbits - 1) % 32) + 1;
    return k == 32 ? 0xFFFFFFFFull : (uint64_t(1) << k) - 1;
}

// C++ leaves a shift by 64 or more undefined for this type, so such a count answers 0 here.
uint64_t shiftLeft(uint64_t v, uint64_t n) { return n >= 64 ? 0 : v << n; }

float floatOfBits(uint32_t bits) {
    float f;
    // Copying the bytes is the defined way to read the same bits as another type: 0x3F800000
    // becomes 1.0.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double doubleOfBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The arguments as raw values, then unsigned.
void rawUnsigned(MathVM& vm, MathValueBlock& b) {
    vm.castRaw(b);
    b.uniform = true;
    // The raw cast can leave lanes of different kinds, so the flag is brought up to date before
    // castUInt works on the block.
    vm.recomputeUniform(b);
    vm.castUInt(b);
}

bool combineBits(MathVM& vm, uint64_t lowBits) {
    MathValueBlock& msb = arg(vm, 2, 0);
    MathValueBlock& lsb = arg(vm, 2, 1);
    rawUnsigned(vm, msb);
    rawUnsigned(vm, lsb);
    // Cuts the low part to its width so that it can't spill into the high part: with 8 bits, 0x12
    // and 0x134 give 0x1234. lowBits must stay below 64.
    const uint64_t lowMask = (uint64_t(1) << lowBits) - 1;
    for (uint32_t i = 0; i < lanes(msb, lsb); ++i)
        msb.lanes[i] = MathValue::ofUInt(shiftLeft(msb.lanes[i].bits, lowBits) | (lsb.lanes[i].bits & lowMask));
    msb.uniform = true;
    return finish(vm, 2);
}

// The hash behind the noise functions, in 32-bit wrapping arithmetic.
uint32_t noiseHash(uint32_t n) {
    const uint32_t m = n ^ (n << 13);
    // Unsigned arithmetic wraps at 2^32 by definition, so equal inputs give equal results
    // everywhere. The final mask leaves 31 bits, 0 to 2^31 - 1; for n = 0 that is 1376312589.
    return (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
}

// Scales the 31-bit hash to 0 up to just below 2, so 1 minus the product runs from just above -1
// to 1 inclusive.
constexpr double kTwoToMinus30 = 1.0 / 1073741824.0;

double gaussianOf(uint32_t n) {
    double u = 0, v = 0, s = 0;
    bool found = false;
    // The polar method: a point in the square is drawn from two chained hashes and kept only if it
    // falls inside the unit circle. The limit on attempts makes sure the loop ends.
    for (int attempt = 0; attempt < 11; ++attempt) {
        const uint32_t a = noiseHash(n);
        const uint32_t b = noiseHash(a);
        u = 1.0 - a * kTwoToMinus30;
        v = 1.0 - b * kTwoToMinus30;
        s = u * u + v * v;
        if (s < 1.0) {
            found = true;
            break;
        }
        // The second hash seeds the next attempt, so the whole sequence, and with it the result,
        // depends on the input alone.
        n = b;
    }
    if (!found) {
        // After the last miss s is still 1 or more. Scaling makes it 0.5 * v + 0.5, which is above
        // 0 and at most 1, so the logarithm below isn't positive and the square root stays real.
        const double k = (0.5 * v + 0.5) / s;
        u *= k;
        s = k * s;
    }
    // A point exactly at the centre would mean log(0) and a division by zero, so it answers 0
    // instead.
    return s > 0 ? u * std::sqrt(-2.0 * std::log(s) / s) : u * s;
}

struct Quaternion {
    // The defaults are the identity, a rotation that changes nothing.
    double w = 1, x = 0, y = 0, z = 0;
};

// The order of the factors matters: rotating by multiply(a, b) applies b first and then a.
Quaternion multiply(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The rotation that takes the rest reading to straight down (0, 0, 1) by the
// shortest arc, then turns by r about the vertical.
Quaternion sensorRotation(double cx, double cy, double cz, double r) {
    double vx = cx, vy = cy, vz = cz;
    const double length = std::sqrt(vx * vx + vy * vy + vz * vz);
    // A reading of almost no length isn't divided. For (0, 0, 0), d is 0, and the last branch
    // below then normalises to the identity, leaving just the turn by r.
    if (length > 2.220446049250313e-16) {
        vx /= length;
        vy /= length;
        vz /= length;
    }
    const double d = vz;  // the dot product with (0, 0, 1)
    Quaternion a;
    // Already upright; the test also takes a dot product that rounding has pushed just above 1.
    if (d >= 1.0) {
        a = Quaternion();
    } else if (d < double(1e-6f - 1.0f)) {
        // Half a turn about any axis square to the reading.
        double ax = 0, ay = -vz, az = vy;  // (1, 0, 0) x v
        if (ax * ax + ay * ay + az * az < 1e-12) {
            ax = vz;  // (0, 1, 0) x v
            ay = 0;
            az = -vx;
        }
        // For (0, 0, -1) the axis comes out as (0, 1, 0). The w of 0 is the cosine of 90 degrees,
        // half of the half turn.
        const double n = std::sqrt(ax * ax + ay * ay + az * az);
        a = {0.0, ax / n, ay / n, az / n};
    } else {
        // With d the cosine of the tilt, s is twice the cosine of half the tilt. It nears 0 as d
        // nears -1, and the divisions below would break down, which is why that case is handled
        // above. For (1, 0, 0), s is 1.414 and the result is w = 0.707, y = -0.707.
        const double s = std::sqrt((1.0 + d) * 2.0);
        // v x (0, 0, 1) = (vy, -vx, 0)
        a = {s * 0.5, vy / s, -vx / s, 0.0};
        const double n = std::sqrt(a.w * a.w + a.x * a.x + a.y * a.y + a.z * a.z);
        a = {a.w / n, a.x / n, a.y / n, a.z / n};
    }
    // A quaternion holds half the angle; r is in radians.
    const Quaternion b{std::cos(r * 0.5), 0.0, 0.0, std::sin(r * 0.5)};
    return multiply(b, a);
}

// The formula holds for quaternions of length one only, which sensorRotation delivers.
void rotate(const Quaternion& q, double& x, double& y, double& z) {
    // v + 2w (u x v) + 2 u x (u x v), u the vector part.
    const double tx = 2 * (q.y * z - q.z * y), ty = 2 * (q.z * x - q.x * z), tz = 2 * (q.x * y - q.y * x);
    const double rx = x + q.w * tx + (q.y * tz - q.z * ty);
    const double ry = y + q.w * ty + (q.z * tx - q.x * tz);
    const double rz = z + q.w * tz + (q.x * ty - q.y * tx);
    x = rx;
    y = ry;
    z = rz;
}

bool gCorrect(MathVM& vm, int axis) {
    // The first three arguments are the acceleration, the next three the reading at rest and the
    // last the turn r. All become real before any lane is read.
    for (uint32_t k = 0; k < 7; ++k) vm.castF64(arg(vm, 7, k));
    MathValueBlock& out = arg(vm, 7, 0);
    uint32_t n = out.count;
    for (uint32_t k = 1; k < 7; ++k) n = n < arg(vm, 7, k).count ? n : arg(vm, 7, k).count;
    Quaternion q;
    double last[4] = {kNaN, kNaN, kNaN, kNaN};
    // Needed besides the NaN seeds, because memcmp compares bits: inputs with the very same NaN
    // pattern would match the seeds and leave q at the identity.
    bool have = false;
    for (uint32_t i = 0; i < n; ++i) {
        double v[7];
        // All seven values are copied first, because the result is written over the first
        // argument's lane.
        for (uint32_t k = 0; k < 7; ++k) v[k] = arg(vm, 7, k).lanes[i].real();
        // Bitwise equality, so NaN inputs are recomputed rather than reused.
        if (!have || std::memcmp(last, v + 3, sizeof last) != 0) {
            // Building the rotation is the costly part, and the rest reading seldom needs to
            // differ between lanes, so it is rebuilt only when one of its four inputs changes.
            q = sensorRotation(v[3], v[4], v[5], v[6]);
            std::memcpy(last, v + 3, sizeof last);
            have = true;
        }
        double x = v[0], y = v[1], z = v[2];
        rotate(q, x, y, z);
        out.lanes[i] = MathValue::ofReal(axis == 0 ? x : axis == 1 ? y : z);
    }
    out.uniform = true;
    return finish(vm, 7);
}

bool canDecode(MathVM& vm, bool bigEndian) {
    MathValueBlock& offset = arg(vm, 7, 0);
    MathValueBlock& nbits = arg(vm, 7, 1);
    MathValueBlock& swap = arg(vm, 7, 6);
    vm.castInt(offset);
    vm.castInt(nbits);
    for (uint32_t k = 2; k < 6; ++k) vm.castRaw(arg(vm, 7, k));
    vm.castBool(swap);
    uint32_t n = offset.count;
    for (uint32_t k = 1; k < 7; ++k) n = n < arg(vm, 7, k).count ? n : arg(vm, 7, k).count;
    // The offset and bit count are cut to 16 bits, so these seeds can't match either and the first
    // lane always works out its shift and mask.
    uint64_t lastOffset = ~uint64_t(0), lastBits = ~uint64_t(0), shift = 0, mask = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t off = offset.lanes[i].bits & 0xFFFF;
        const uint64_t bits = nbits.lanes[i].bits & 0xFFFF;
        if (off != lastOffset || bits != lastBits) {
            // The count has been cut to 16 bits by now: -1 arrives as 65535 and is refused, while
            // 65544 arrives as 8 and is accepted.
            if (bits == 0 || bits > 64) throw MathVMException(fill("Invalid CAN bit count (%0)", decimal(int64_t(bits))));
            mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
            // In big-endian order the offset names the field's most significant bit, counted
            // within its byte from the low end. Offset 7 with 16 bits gives 57 - 16 + 7 - 0 = 48,
            // the first two bytes. A field running past the end gives a negative number, which the
            // 16-bit cast turns into a large one.
            shift = bigEndian ? uint16_t(57 - bits + (off & 7) - (off & 0xFFF8)) : off;
            lastOffset = off;
            lastBits = bits;
        }
        uint8_t bytes[8];
        const bool swapped = swap.lanes[i].bits != 0;
        for (uint32_t w = 0; w < 4; ++w) {
            const uint64_t word = arg(vm, 7, 2 + w).lanes[i].bits;
            uint8_t lo = uint8_t(word), hi = uint8_t(word >> 8);
            // Each word holds two message bytes, low byte first: 0x1234 gives 0x34, 0x12, or 0x12,
            // 0x34 when swapped.
            if (swapped) std::swap(lo, hi);
            bytes[2 * w] = lo;
            bytes[2 * w + 1] = hi;
        }
        uint64_t message = 0;
        // The first byte becomes the lowest of the message in little-endian order and the highest
        // in big-endian order, so the field is then one unbroken run of bits.
        for (int k = 0; k < 8; ++k) message |= uint64_t(bytes[k]) << (8 * (bigEndian ? 7 - k : k));
        // A shift of 64 or more lies outside the message and gives 0. The field isn't
        // sign-extended: eight set bits give 255, which complement can turn into -1.
        const uint64_t value = shift >= 64 ? 0 : (message >> shift) & mask;
        offset.lanes[i] = MathValue::ofInt(static_cast<int64_t>(value));
    }
    offset.uniform = true;
    return finish(vm, 7);
}

// The argument count of a list call; with none, one block of real 0.
uint32_t listArguments(MathVM& vm) {
    const int32_t count = vm.currentInstruction().count;
    if (count <= 0) {
        // The block pushed here is already the result of the call, so a caller that gets 0 back
        // returns at once without calling finish.
        vm.pushFilled(MathValue::ofReal(0.0));
        return 0;
    }
    for (uint32_t k = 0; k < uint32_t(count); ++k) vm.castF64(arg(vm, uint32_t(count), k));
    return uint32_t(count);
}

uint32_t listLanes(MathVM& vm, uint32_t count) {
    // Needs at least one argument, which the callers make sure of by leaving early on 0.
    uint32_t n = arg(vm, count, 0).count;
    for (uint32_t k = 1; k < count; ++k) n = n < arg(vm, count, k).count ? n : arg(vm, count, k).count;
    return n;
}

bool extreme(MathVM& vm, bool largest) {
    const uint32_t count = listArguments(vm);
    if (count == 0) return true;
    MathValueBlock& out = arg(vm, count, 0);
    const uint32_t n = listLanes(vm, count);
    for (uint32_t i = 0; i < n; ++i) {
        // From the last argument back to the first: the current value stays
        // only while it wins, so a NaN first argument gives NaN.
        double r = arg(vm, count, count - 1).lanes[i].real();
        for (uint32_t k = count - 1; k-- > 0;) {
            const double next = arg(vm, count, k).lanes[i].real();
            // A NaN further back loses to the number before it: for 5 and NaN, r starts as NaN,
            // the comparison fails and 5 takes its place.
            if (!(largest ? r > next : r < next)) r = next;
        }
        out.lanes[i] = MathValue::ofReal(r);
    }
    out.uniform = true;
    return finish(vm, count);
}

bool average(MathVM& vm, bool nonzero) {
    const uint32_t count = listArguments(vm);
    if (count == 0) return true;
    MathValueBlock& out = arg(vm, count, 0);
    const uint32_t n = listLanes(vm, count);
    for (uint32_t i = 0; i < n; ++i) {
        double sum = 0;
        uint32_t used = 0;
        for (uint32_t k = 0; k < count; ++k) {
            const double v = arg(vm, count, k).lanes[i].real();
            // Zeros are left out of both the sum and the count: 0, 4 and 8 average 6 here but 4
            // otherwise. NaN doesn't equal 0 and so still counts.
            if (nonzero && v == 0.0) continue;
            sum += v;
            ++used;
        }
        // If every value was zero, used is 0 and the answer is 0 rather than the NaN of 0 / 0.
        out.lanes[i] = MathValue::ofReal(nonzero ? (used ? sum / used : 0.0) : sum / count);
    }
    out.uniform = true;
    return finish(vm, count);
}

}  // namespace

bool abs(MathVM& vm) {
    MathValueBlock& b = vm.top();
    // Resolves instead of casting, so integers stay integers; lanes that are neither Int nor Real
    // are left as they are.
    vm.resolve(b);
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        // Negates the unsigned bits, which wraps, because negating the smallest signed integer
        // would overflow. A real just has its sign bit cleared, which also covers -0.0 and NaN.
        if (v.kind == Int && v.integer() < 0) v.bits = 0 - v.bits;  // the most negative stays
        else if (v.kind == Real) v.bits &= ~0x8000000000000000ull;
    }
    return true;
}

bool sin(MathVM& vm) { return realFunction<sinOf>(vm); }
bool cos(MathVM& vm) { return realFunction<cosOf>(vm); }
bool tan(MathVM& vm) { return realFunction<tanOf>(vm); }
bool asin(MathVM& vm) { return realFunction<asinOf>(vm); }
bool acos(MathVM& vm) { return realFunction<acosOf>(vm); }
bool atan(MathVM& vm) { return realFunction<atanOf>(vm); }
bool sinh(MathVM& vm) { return realFunction<sinhOf>(vm); }
bool cosh(MathVM& vm) { return realFunction<coshOf>(vm); }
bool tanh(MathVM& vm) { return realFunction<tanhOf>(vm); }
bool asinh(MathVM& vm) { return realFunction<asinhOf>(vm); }
bool acosh(MathVM& vm) { return realFunction<acoshOf>(vm); }
bool atanh(MathVM& vm) { return realFunction<atanhOf>(vm); }
bool exp(MathVM& vm) { return realFunction<expOf>(vm); }
bool ln(MathVM& vm) { return realFunction<lnOf>(vm); }
bool log10(MathVM& vm) { return realFunction<log10Of>(vm); }
bool floor(MathVM& vm) { return realFunction<floorOf>(vm); }
bool ceil(MathVM& vm) { return realFunction<ceilOf>(vm); }
bool frac(MathVM& vm) { return realFunction<fracOf>(vm); }
bool sqr(MathVM& vm) { return realFunction<sqrOf>(vm); }
bool sqrt(MathVM& vm) { return realFunction<sqrtOf>(vm); }
bool round(MathVM& vm) { return realFunction<roundOf>(vm); }
bool degToRad(MathVM& vm) { return realFunction<degToRadOf>(vm); }
bool radToDeg(MathVM& vm) { return realFunction<radToDegOf>(vm); }

bool atan2(MathVM& vm) {
    MathValueBlock& y = arg(vm, 2, 0);
    MathValueBlock& x = arg(vm, 2, 1);
    vm.castF64(y);
    vm.castF64(x);
    // The first argument is y and the second x, and the signs of both choose the quadrant: (1, -1)
    // gives 2.356, not -0.785.
    for (uint32_t i = 0; i < lanes(y, x); ++i) y.lanes[i] = MathValue::ofReal(std::atan2(y.lanes[i].real(), x.lanes[i].real()));
    return finish(vm, 2);
}

bool pow(MathVM& vm) {
    // Hands over to the operator's own code, so the function and the operator can't give different
    // results.
    vm.applyOperator(Power);
    return true;
}

bool mod(MathVM& vm) {
    vm.applyOperator(Modulo);
    return true;
}

bool log2(MathVM& vm) { return bitFunction<log2Of>(vm); }

bool toInt(MathVM& vm) {
    vm.castInt(vm.top());
    return true;
}
bool toUInt(MathVM& vm) {
    vm.castUInt(vm.top());
    return true;
}
bool toBool(MathVM& vm) {
    vm.castBool(vm.top());
    return true;
}
bool toReal(MathVM& vm) {
    vm.castF64(vm.top());
    return true;
}
bool toRaw(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castRaw(b);
    b.uniform = true;
    // The other conversions give one kind throughout; a raw cast may not, so the flag has to be
    // worked out again here.
    vm.recomputeUniform(b);
    return true;
}

bool max(MathVM& vm) { return extreme(vm, true); }
bool min(MathVM& vm) { return extreme(vm, false); }
bool avg(MathVM& vm) { return average(vm, false); }
bool avgNonzero(MathVM& vm) { return average(vm, true); }

bool sgn(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.resolve(b);
    for (uint32_t i = 0; i < b.count; ++i) {
        MathValue& v = b.lanes[i];
        if (v.kind == Real) {
            const double d = v.real();
            // NaN is neither below nor above 0 and gives 0.
            v = MathValue::ofInt(d < 0 ? -1 : d > 0 ? 1 : 0);
        } else if (v.kind == Int) {
            v = MathValue::ofInt(v.integer() < 0 ? -1 : v.integer() > 0 ? 1 : 0);
        } else if (v.kind == UInt) {
            v = MathValue::ofUInt(0);  // the kind stays; see docs/decisions.md
        } else {
            throw MathVMInvalidArgument(vorn::String("sgn"));
        }
    }
    b.uniform = true;
    // Real lanes turn into Int while UInt lanes stay UInt, so a block may hold both kinds.
    vm.recomputeUniform(b);
    return true;
}

bool mask(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castUInt(b);
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofUInt(maskOf(b.lanes[i].bits));
    return true;
}

bool maskShifted(MathVM& vm) {
    MathValueBlock& bits = arg(vm, 2, 0);
    MathValueBlock& shl = arg(vm, 2, 1);
    vm.castUInt(bits);
    vm.castUInt(shl);
    // The shift count wraps at 32 and the result is cut to 32 bits: 8 bits shifted by 28 give
    // 0xF0000000, with the upper half lost.
    for (uint32_t i = 0; i < lanes(bits, shl); ++i)
        bits.lanes[i] = MathValue::ofUInt((maskOf(bits.lanes[i].bits) << (shl.lanes[i].bits % 32)) & 0xFFFFFFFFull);
    return finish(vm, 2);
}

bool combine(MathVM& vm) {
    MathValueBlock& msb = arg(vm, 3, 0);
    MathValueBlock& lsb = arg(vm, 3, 1);
    MathValueBlock& lsbBits = arg(vm, 3, 2);
    rawUnsigned(vm, msb);
    rawUnsigned(vm, lsb);
    vm.castUInt(lsbBits);
    for (uint32_t i = 0; i < lanes(msb, lsb, lsbBits); ++i) {
        const uint64_t k = lsbBits.lanes[i].bits;
        // With k = 4, 0xA and 0x5 give 0xA5. With k = 0 the high part isn't shifted and maskOf
        // takes 0 as 32, so all 32 low bits are merged into it. From k = 64 on the high part is
        // shifted out.
        msb.lanes[i] = MathValue::ofUInt(shiftLeft(msb.lanes[i].bits, k) | (lsb.lanes[i].bits & 0xFFFFFFFFull & maskOf(k)));
    }
    msb.uniform = true;
    return finish(vm, 3);
}

bool combine8(MathVM& vm) { return combineBits(vm, 8); }
bool combine16(MathVM& vm) { return combineBits(vm, 16); }

bool combine16Float32(MathVM& vm) {
    MathValueBlock& msb = arg(vm, 2, 0);
    MathValueBlock& lsb = arg(vm, 2, 1);
    rawUnsigned(vm, msb);
    rawUnsigned(vm, lsb);
    for (uint32_t i = 0; i < lanes(msb, lsb); ++i) {
        // Each half is cut to 16 bits before joining: 0x3F80 and 0 make 0x3F800000, which is 1.0.
        const uint32_t bits = uint32_t((msb.lanes[i].bits & 0xFFFF) << 16) | uint32_t(lsb.lanes[i].bits & 0xFFFF);
        msb.lanes[i] = MathValue::ofReal(double(floatOfBits(bits)));
    }
    msb.uniform = true;
    return finish(vm, 2);
}

bool reinterpretFloat32(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castRaw(b);
    // Only the low 32 bits count. Widening a float to a double is exact, so no value is changed.
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(double(floatOfBits(uint32_t(b.lanes[i].bits))));
    b.uniform = true;
    return true;
}

bool reinterpretFloat64(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castRaw(b);
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(doubleOfBits(b.lanes[i].bits));
    b.uniform = true;
    return true;
}

bool reinterpretInt(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castRaw(b);
    // The bits stay and just the label changes: 64 set bits read as -1 here and as 2^64 - 1 in
    // reinterpretUInt.
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i].kind = Int;
    b.uniform = true;
    return true;
}

bool reinterpretUInt(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castRaw(b);
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i].kind = UInt;
    b.uniform = true;
    return true;
}

bool complement(MathVM& vm) {
    MathValueBlock& value = arg(vm, 2, 0);
    MathValueBlock& nbits = arg(vm, 2, 1);
    vm.castRaw(value);
    vm.castInt(nbits);
    for (uint32_t i = 0; i < lanes(value, nbits); ++i) {
        uint64_t v = value.lanes[i].bits;
        const int64_t k = nbits.lanes[i].integer();
        // Sign extension from bit k - 1: 0xFF with k = 8 gives -1 and 0x7F stays 127. If that bit
        // is clear, higher bits are kept, not removed. A k outside 1 to 64 changes nothing, and 64
        // has its own case because a shift by 64 is undefined.
        if (k >= 1 && k <= 64 && (v >> (k - 1) & 1)) v |= k == 64 ? 0 : ~((uint64_t(1) << k) - 1);
        value.lanes[i] = MathValue::ofInt(static_cast<int64_t>(v));
    }
    value.uniform = true;
    return finish(vm, 2);
}

bool eswap16(MathVM& vm) { return bitFunction<eswap16Of>(vm); }
bool eswap32(MathVM& vm) { return bitFunction<eswap32Of>(vm); }
bool eswap64(MathVM& vm) { return bitFunction<eswap64Of>(vm); }
bool bitrev8(MathVM& vm) { return bitFunction<bitrevOf<8>>(vm); }
bool bitrev16(MathVM& vm) { return bitFunction<bitrevOf<16>>(vm); }
bool bitrev32(MathVM& vm) { return bitFunction<bitrevOf<32>>(vm); }
bool bitrev64(MathVM& vm) { return bitFunction<bitrevOf<64>>(vm); }

bool invalid(MathVM& vm) {
    vm.pushFilled(MathValue{Real, 0x7FF8000000000000ull});
    return true;
}

bool isValid(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castF64(b);
    // Only NaN counts as invalid; an infinity gives 1.
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofInt(std::isnan(b.lanes[i].real()) ? 0 : 1);
    return true;
}

bool rational1(MathVM& vm) {
    for (uint32_t k = 0; k < 5; ++k) vm.castF64(arg(vm, 5, k));
    MathValueBlock& x = arg(vm, 5, 0);
    uint32_t n = x.count;
    for (uint32_t k = 1; k < 5; ++k) n = n < arg(vm, 5, k).count ? n : arg(vm, 5, k).count;
    for (uint32_t i = 0; i < n; ++i) {
        const double v = x.lanes[i].real();
        const double a = arg(vm, 5, 1).lanes[i].real(), b = arg(vm, 5, 2).lanes[i].real();
        const double c = arg(vm, 5, 3).lanes[i].real(), d = arg(vm, 5, 4).lanes[i].real();
        // With v = 2 and a, b, c, d = 3, 4, 0, 2 this is 10 / 2 = 5. A denominator of zero doesn't
        // throw but gives an infinity or NaN.
        x.lanes[i] = MathValue::ofReal((a * v + b) / (c * v + d));
    }
    return finish(vm, 5);
}

bool canDecodeLe(MathVM& vm) { return canDecode(vm, false); }
bool canDecodeBe(MathVM& vm) { return canDecode(vm, true); }

bool choose(MathVM& vm) {
    MathValueBlock& x = arg(vm, 3, 0);
    const MathValueBlock& yes = arg(vm, 3, 1);
    const MathValueBlock& no = arg(vm, 3, 2);
    // Only the condition is resolved; the chosen lane is copied as it stands, kind included, so
    // the result may mix kinds and needs its flag recomputed.
    vm.resolve(x);
    for (uint32_t i = 0; i < lanes(x, yes, no); ++i) {
        const MathValue& c = x.lanes[i];
        // NaN doesn't equal 0 and so chooses yes, as does a lane of any kind other than Real, Int
        // and UInt.
        const bool isFalse = c.kind == Real ? c.real() == 0.0 : (c.kind == Int || c.kind == UInt) && c.bits == 0;
        x.lanes[i] = isFalse ? no.lanes[i] : yes.lanes[i];
    }
    x.uniform = true;
    vm.recomputeUniform(x);
    return finish(vm, 3);
}

bool haversineMetres(MathVM& vm) {
    for (uint32_t k = 0; k < 4; ++k) vm.castF64(arg(vm, 4, k));
    MathValueBlock& out = arg(vm, 4, 0);
    uint32_t n = out.count;
    for (uint32_t k = 1; k < 4; ++k) n = n < arg(vm, 4, k).count ? n : arg(vm, 4, k).count;
    for (uint32_t i = 0; i < n; ++i) {
        // Each point is given as longitude, then latitude. The first must be built before the
        // result is stored, because the result overwrites its longitude.
        const vorn::GeoPoint p{out.lanes[i].real(), arg(vm, 4, 1).lanes[i].real(), 0.0};
        const vorn::GeoPoint q{arg(vm, 4, 2).lanes[i].real(), arg(vm, 4, 3).lanes[i].real(), 0.0};
        out.lanes[i] = MathValue::ofReal(vorn::distance(p, q));
    }
    return finish(vm, 4);
}

bool noise(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castInt(b);
    for (uint32_t i = 0; i < b.count; ++i)
        b.lanes[i] = MathValue::ofReal(1.0 - noiseHash(uint32_t(b.lanes[i].bits)) * kTwoToMinus30);
    return true;
}

bool noiseGaussian(MathVM& vm) {
    MathValueBlock& b = vm.top();
    vm.castInt(b);
    for (uint32_t i = 0; i < b.count; ++i) b.lanes[i] = MathValue::ofReal(gaussianOf(uint32_t(b.lanes[i].bits)));
    return true;
}

// Each of the three works out the whole rotated vector and keeps one component, so they must be
// given the same seven arguments to describe one vector.
bool gCorrectX(MathVM& vm) { return gCorrect(vm, 0); }
bool gCorrectY(MathVM& vm) { return gCorrect(vm, 1); }
bool gCorrectZ(MathVM& vm) { return gCorrect(vm, 2); }

bool layer(MathVM&) { throw MathVMException("Unhandled Instruction."); }

}  // namespace yev::builtin
