#include "reverb/CEmuSReverb.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qb::reverb {
namespace {

using Cell = CEmuSReverb::Cell;

// The program adds a tiny noise to both inputs so that its recursive sections never decay
// into denormal numbers: 128 values of 1e-13 .. 4.5e-13 with alternating signs, read
// through a 127-entry index sequence. Any sub-audible noise of this size serves.
struct NoiseTables {
    std::array<float, 128> values {};
    std::array<uint8_t, 127> sequence {};
};

constexpr NoiseTables makeNoiseTables()
{
    NoiseTables t;
    uint32_t s = 0x2545F491u;
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return s >> 8; // 24 bits
    };
    for (size_t i = 0; i < t.values.size(); ++i) {
        const double magnitude = 1.0e-13 + 3.5e-13 * double(next()) / double(1u << 24);
        t.values[i] = float(i % 2 == 0 ? magnitude : -magnitude);
    }
    for (size_t i = 0; i < t.sequence.size(); ++i)
        t.sequence[i] = uint8_t(next() & 127u);
    return t;
}

constexpr NoiseTables kNoise = makeNoiseTables();

// The two noise counters for the length of a block, in registers.
struct NoiseCursor {
    uint32_t step; // 0..127
    uint32_t sequence; // 0..126

    double next()
    {
        const double n = kNoise.values[(kNoise.sequence[sequence] + step) & 127u];
        step = (step + 1) & 127u;
        sequence = sequence + 1 == kNoise.sequence.size() ? 0 : sequence + 1;
        return n;
    }
};

// The program runs the same blocks on each side, the right on registers, cells and states of
// its own. The blocks are written once, in the left side's ids; an access object maps them to
// one side (a double per value) or to both sides at once (a pair of doubles, left and right,
// computed lane by lane with the very same operations, so the results are identical).

// Left id -> right id, by register family: (left first, right first, count).
struct IdRun {
    int left;
    int right;
    int count;
};

constexpr IdRun kCoefficientRuns[] = { { 0, 1, 1 }, { 4, 10, 6 }, { 46, 59, 13 }, { 120, 122, 2 },
    { 124, 129, 5 }, { 72, 76, 4 }, { 137, 152, 4 }, { 147, 162, 1 }, { 80, 84, 4 }, { 22, 25, 3 },
    { 148, 163, 1 }, { 92, 108, 12 }, { 28, 37, 3 }, { 31, 40, 3 }, { 88, 104, 4 }, { 164, 168, 1 },
    { 134, 149, 3 }, { 165, 169, 1 }, { 170, 166, 1 }, { 156, 141, 2 }, { 171, 167, 1 }, { 158, 143, 4 },
    { 172, 174, 1 }, { 173, 175, 1 }, { 34, 43, 3 }, { 2, 3, 1 }, { 176, 178, 2 }, { 180, 182, 2 } };
constexpr IdRun kCellRuns[] = { { 0, 6, 6 }, { 36, 41, 5 }, { 12, 14, 2 }, { 49, 63, 4 }, { 59, 73, 1 },
    { 16, 18, 2 }, { 46, 60, 1 }, { 21, 29, 7 }, { 20, 28, 1 }, { 47, 61, 2 }, { 67, 53, 2 }, { 69, 55, 4 } };
constexpr IdRun kStateRuns[] = { { 0, 3, 3 }, { 6, 8, 2 }, { 10, 12, 2 }, { 14, 17, 3 }, { 20, 22, 2 } };

template <size_t N, size_t M> constexpr std::array<uint8_t, N> rightIds(const IdRun (&runs)[M])
{
    std::array<uint8_t, N> ids {};
    for (size_t i = 0; i < N; ++i)
        ids[i] = uint8_t(i); // both sides' damping of the early part (c16..c18) is shared
    for (const IdRun& r : runs)
        for (int k = 0; k < r.count; ++k)
            ids[size_t(r.left + k)] = uint8_t(r.right + k);
    return ids;
}

constexpr auto kRightCoefficient = rightIds<CEmuSReverb::kCoefficientCount>(kCoefficientRuns);
constexpr auto kRightCell = rightIds<CEmuSReverb::kAddressCount>(kCellRuns);
constexpr auto kRightState = rightIds<24>(kStateRuns);

// Both sides' values, lane 0 left, lane 1 right.
#if defined(__SSE2__)
struct Pair {
    __m128d v;
    Pair() = default;
    Pair(__m128d x)
        : v(x)
    {
    }
    Pair(double d)
        : v(_mm_set1_pd(d))
    {
    }
};
inline Pair operator+(Pair a, Pair b)
{
    return _mm_add_pd(a.v, b.v);
}
inline Pair operator*(Pair a, Pair b)
{
    return _mm_mul_pd(a.v, b.v);
}
inline Pair loadPair(const double* left, const double* right)
{
    return _mm_loadh_pd(_mm_load_sd(left), right);
}
inline void storePair(Pair x, double* left, double* right)
{
    _mm_storel_pd(left, x.v);
    _mm_storeh_pd(right, x.v);
}
inline Pair loadAdjacent(const double* p)
{
    return _mm_loadu_pd(p);
}
inline void storeAdjacent(Pair x, double* p)
{
    _mm_storeu_pd(p, x.v);
}
inline Pair loadCells(const float* left, const float* right)
{
    return _mm_cvtps_pd(_mm_unpacklo_ps(_mm_load_ss(left), _mm_load_ss(right)));
}
// Rounded to nearest as the one-side path's conversion rounds.
inline void storeCells(Pair x, float* left, float* right)
{
    const __m128 f = _mm_cvtpd_ps(x.v);
    _mm_store_ss(left, f);
    _mm_store_ss(right, _mm_shuffle_ps(f, f, 1));
}
#else
struct Pair {
    double l = 0.0;
    double r = 0.0;
    Pair() = default;
    Pair(double left, double right)
        : l(left)
        , r(right)
    {
    }
    Pair(double d)
        : l(d)
        , r(d)
    {
    }
};
inline Pair operator+(Pair a, Pair b)
{
    return { a.l + b.l, a.r + b.r };
}
inline Pair operator*(Pair a, Pair b)
{
    return { a.l * b.l, a.r * b.r };
}
inline Pair loadPair(const double* left, const double* right)
{
    return { *left, *right };
}
inline void storePair(Pair x, double* left, double* right)
{
    *left = x.l;
    *right = x.r;
}
inline Pair loadAdjacent(const double* p)
{
    return { p[0], p[1] };
}
inline void storeAdjacent(Pair x, double* p)
{
    p[0] = x.l;
    p[1] = x.r;
}
inline Pair loadCells(const float* left, const float* right)
{
    return { double(*left), double(*right) };
}
inline void storeCells(Pair x, float* left, float* right)
{
    *left = float(x.l);
    *right = float(x.r);
}
#endif

// One side: its register file, states and delay memory through the left side's ids.
template <bool Right> struct SideAccess {
    using T = double;
    const double* c;
    const uint32_t* a;
    double* s;
    Cell* mem;
    uint32_t mask;
    uint32_t w;

    static constexpr size_t coefficientId(int id)
    {
        return Right ? kRightCoefficient[size_t(id)] : size_t(id);
    }
    static constexpr size_t cellId(int id) { return Right ? kRightCell[size_t(id)] : size_t(id); }
    static constexpr size_t stateId(int id) { return Right ? kRightState[size_t(id)] : size_t(id); }
    double k(int id) const { return c[coefficientId(id)]; }
    double k2(int id) const { return 2.0 * c[coefficientId(id)]; }
    double k4(int id) const { return 4.0 * c[coefficientId(id)]; }
    double m(int id) const { return mem[(w + a[cellId(id)]) & mask]; }
    void put(int id, double v) const { mem[(w + a[cellId(id)]) & mask] = Cell(v); }
    double st(int id) const { return s[stateId(id)]; }
    void setSt(int id, double v) const { s[stateId(id)] = v; }
};

// Both sides at once: coefficient and state pairs prepared for the block, cells gathered
// from both sides' lines. Within a run of frames in which no cell index wraps around the
// memory, every cell a frame reads lies one below the previous frame's: the run keeps a
// pointer per cell and steps them all with one counter.
struct PairAccess {
    using T = Pair;
    const double* c; // pairs by left id, 16-byte aligned: the coefficients, doubled, times four
    Pair* s;
    // Per left cell id, its cell and the right side's in the run's first frame (low and high
    // half): one load answers both.
    const uint64_t* cells;
    uintptr_t base = 0; // the memory's address less the frame of the run, in bytes

    Cell* at(uint32_t cell) const { return reinterpret_cast<Cell*>(base + uintptr_t(cell) * sizeof(Cell)); }
    Pair k(int id) const { return loadAdjacent(c + 2 * id); }
    Pair k2(int id) const { return loadAdjacent(c + 2 * (CEmuSReverb::kCoefficientCount + id)); }
    Pair k4(int id) const { return loadAdjacent(c + 2 * (2 * CEmuSReverb::kCoefficientCount + id)); }
    Pair m(int id) const
    {
        const uint64_t both = cells[id];
        return loadCells(at(uint32_t(both)), at(uint32_t(both >> 32)));
    }
    void put(int id, Pair v) const
    {
        const uint64_t both = cells[id];
        storeCells(v, at(uint32_t(both)), at(uint32_t(both >> 32)));
    }
    Pair st(int id) const { return s[id]; }
    void setSt(int id, Pair v) const { s[id] = v; }
};

// Within each block all memory reads happen before the block's writes; a cell written by
// an earlier block of the same frame is read new. Ids are the left side's. The program's
// doubled sums are written with doubled coefficients (k2: 2 (a x + b y) is exactly
// 2a x + 2b y in binary floating point) and its x4 output stage with a coefficient times
// four (k4), one multiplication less each.

// 1. Input scaling, high-pass and low-shelf sections; answers the scaled input x and
// the filtered input u.
template <class A, class T = typename A::T> T input(const A& f, T in, T noise, T& u)
{
    const T x = (in + noise) * f.k(0);
    const T hp = f.k(4) * x + f.k(5) * f.st(0) + f.k(6) * f.st(1);
    u = f.k(7) * hp + f.k(8) * f.st(1) + f.k(9) * f.st(2);
    f.setSt(0, x);
    f.setSt(1, hp);
    f.setSt(2, u);
    return x;
}

// 2.-3. Input diffusers (c46..c58 on m0..m5). The second element's input term repeats the
// first element's product with its own coefficient (c54).
template <class A, class T = typename A::T> void diffusers(const A& f, T u)
{
    const T r1 = f.m(1), r3 = f.m(3), r5 = f.m(5);
    const T w0 = f.k2(49) * r1 + f.k2(47) * u;
    const T p = f.k2(48) * r1 + f.k2(46) * u;
    const T w2 = f.k4(51) * (f.k(48) * r1 + f.k(54) * u) + f.k2(53) * r3;
    const T q = f.k2(50) * p + f.k2(52) * r3;
    const T w4 = f.k2(58) * r5 + f.k2(56) * q;
    const T r = f.k2(57) * r5 + f.k2(55) * q;
    f.put(0, w0);
    f.put(2, w2);
    f.put(4, w4);
    f.put(36, f.k(121) * r + f.k(120) * u);
}

// 4.-5. Early part: four taps of the diffused signal (m37..m40), an all-pass (c72..c75 on
// m12, m13) and the damping section; answers the early signal d.
template <class A, class T = typename A::T> T early(const A& f)
{
    const T m1 = f.m(37), m2 = f.m(38), m3 = f.m(39), m4 = f.m(40), line = f.m(13);
    const T e = f.k(124) * m1 + f.k(125) * m2 + f.k(128) * (f.k(126) * m3 + f.k(127) * m4);
    f.put(12, f.k2(75) * line + f.k2(73) * e);
    const T v = f.k2(74) * line + f.k2(72) * e;
    const T d = f.k(16) * v + f.k(17) * f.st(6) + f.k(18) * f.st(7);
    f.setSt(6, v);
    f.setSt(7, d);
    return d;
}

// 6.-7. Loop entry: four taps (m49..m52) and the last tap (m59) through an all-pass (c80..c83
// on m16, m17); the damped fourth tap feeds the tap line (m46) back. Answers the entry
// signal j.
template <class A, class T = typename A::T> T entry(const A& f, T d)
{
    const T m0 = f.m(49), m1 = f.m(50), m2 = f.m(51), m3 = f.m(52), last = f.m(59), line = f.m(17);
    const T gIn = f.k(137) * m0 + f.k(138) * m1 + f.k(139) * m2 + f.k(140) * m3 + f.k(147) * last;
    f.put(16, f.k2(83) * line + f.k2(81) * gIn);
    const T j = f.k2(82) * line + f.k2(80) * gIn;
    const T kd = f.k(22) * m3 + f.k(23) * f.st(10) + f.k(24) * f.st(11);
    f.setSt(10, m3);
    f.setSt(11, kd);
    f.put(46, f.k(148) * kd + d);
    return j;
}

// 8.-9. Loop: three nested all-pass elements (c92..c103 on m21..m27), two sections and the
// outer element (c88..c91 on m20), fed from both tap lines. Answers the loop's output o.
template <class A, class T = typename A::T> T loop(const A& f, T d, T j)
{
    const T r1 = f.m(21), r3 = f.m(23), r5 = f.m(25), r7 = f.m(27);
    const T own0 = f.m(47), own1 = f.m(48);
    const T a0 = f.m(67), a1 = f.m(68);
    const T b0 = f.m(69), b1 = f.m(70), b2 = f.m(71), b3 = f.m(72);
    const T w4 = f.k2(99) * r5 + f.k2(97) * r3;
    const T t1 = f.k2(98) * r5 + f.k2(96) * r3;
    const T w2 = f.k2(93) * r1 + f.k2(95) * t1;
    const T t2 = f.k2(92) * r1 + f.k2(94) * t1;
    const T w6 = f.k2(101) * t2 + f.k2(103) * r7;
    const T t3 = f.k2(100) * t2 + f.k2(102) * r7;
    const T y1 = f.k(28) * t3 + f.k(29) * f.st(14) + f.k(30) * f.st(15);
    const T y2 = f.k(31) * y1 + f.k(32) * f.st(15) + f.k(33) * f.st(16);
    f.setSt(14, t3);
    f.setSt(15, y1);
    f.setSt(16, y2);
    const T h = f.k(171) * (f.k(158) * b0 + f.k(159) * b1 + f.k(160) * b2 + f.k(161) * b3)
        + f.k(164) * (f.k(134) * d + f.k(135) * own0 + f.k(136) * own1) + f.k(165) * j
        + f.k(170) * (f.k(156) * a0 + f.k(157) * a1);
    f.put(24, w4);
    f.put(22, w2);
    f.put(26, w6);
    f.put(20, f.k2(89) * h + f.k2(91) * y2);
    return f.k2(88) * h + f.k2(90) * y2;
}

// 10. Output low-pass (c34..c36) and the dry/wet stage (x4 for the DSP's scaling).
template <class A, class T = typename A::T> T output(const A& f, T x, T o)
{
    const T taps = f.k(126) * f.m(39) + f.k(127) * f.m(40);
    const T z = f.k2(172) * taps + f.k2(173) * o;
    const T w = f.k(34) * z + f.k(35) * f.st(20) + f.k(36) * f.st(21);
    f.setSt(20, z);
    f.setSt(21, w);
    return f.k4(2) * (f.k(181) * (f.k(176) * w + f.k(177) * z) + f.k(180) * x);
}

// The cells each block of the program writes and reads (left ids; the output stage reads
// only cells the early part reads).
constexpr std::initializer_list<int> kWrites[] = { { 0, 2, 4, 36 }, { 12 }, { 16, 46 }, { 24, 22, 26, 20 } };
constexpr std::initializer_list<int> kReads[] = { { 1, 3, 5 }, { 37, 38, 39, 40, 13 },
    { 49, 50, 51, 52, 59, 17 }, { 21, 23, 25, 27, 47, 48, 67, 68, 69, 70, 71, 72 } };

constexpr size_t idCount()
{
    size_t n = 0;
    for (const auto* lists : { kWrites, kReads })
        for (size_t b = 0; b < std::size(kWrites); ++b)
            n += lists[b].size();
    return n;
}

// Every cell id the program touches, and how many frames ahead of its use the loop asks
// for each one's cache line.
constexpr auto kTouched = [] {
    std::array<uint8_t, idCount()> ids {};
    size_t n = 0;
    for (const auto* lists : { kWrites, kReads })
        for (size_t b = 0; b < std::size(kWrites); ++b)
            for (const int id : lists[b])
                ids[n++] = uint8_t(id);
    return ids;
}();
constexpr uintptr_t kAhead = 32;

// Whether a cell the left half of a block writes lies where the right half of the same block
// reads: then the halves must run one after the other. Never for the layouts the calculator
// makes (every line has a region of its own).
bool sidesShareCells(const uint32_t* a, uint32_t mask)
{
    for (size_t b = 0; b < std::size(kWrites); ++b)
        for (const int w : kWrites[b])
            for (const int r : kReads[b])
                if (((a[w] - a[kRightCell[size_t(r)]]) & mask) == 0)
                    return true;
    return false;
}

// Makes anonymous pages resident and writable in one call; false where the system cannot.
bool prefaultWritable(void* pages, size_t bytes)
{
#if defined(MADV_POPULATE_WRITE)
    return ::madvise(pages, bytes, MADV_POPULATE_WRITE) == 0;
#else
    (void)pages;
    (void)bytes;
    return false;
#endif
}

// Fresh anonymous pages read as zero and take memory only once written: an instance whose
// program never runs (the device does the processing) costs nothing here. A memory of a large
// page or more starts on a large-page boundary and asks for large pages: the program's
// cells lie all over it, and many instances' worth of small pages overflow the address
// translation caches. Null when the system has no memory to give.
Cell* mapCells(uint32_t cells)
{
    constexpr size_t kLargePage = size_t(2) << 20;
    const size_t bytes = sizeof(Cell) * cells;
    const size_t slack = bytes >= kLargePage ? kLargePage : 0;
    void* p = ::mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<char*>(p);
    if (slack != 0) {
        const uintptr_t at = (reinterpret_cast<uintptr_t>(start) + slack - 1) & ~uintptr_t(slack - 1);
        char* aligned = start + (at - reinterpret_cast<uintptr_t>(start));
        if (aligned != start)
            ::munmap(start, size_t(aligned - start));
        if (aligned + bytes != start + bytes + slack)
            ::munmap(aligned + bytes, size_t(start + slack - aligned));
        start = aligned;
#if defined(MADV_HUGEPAGE)
        ::madvise(start, bytes, MADV_HUGEPAGE); // a hint: small pages where it is refused
#endif
    }
    return reinterpret_cast<Cell*>(start);
}
} // namespace

CEmuSReverb::Memory::Memory()
    : cells_(mapCells(uint32_t(kMemoryCells)))
    , count_(uint32_t(kMemoryCells))
{
    if (cells_ == nullptr)
        throw std::bad_alloc();
}

CEmuSReverb::Memory::~Memory()
{
    ::munmap(cells_, sizeof(Cell) * count_);
}

bool CEmuSReverb::Memory::resize(uint32_t cells)
{
    Cell* fresh = mapCells(cells);
    if (fresh == nullptr)
        return false;
    ::munmap(cells_, sizeof(Cell) * count_);
    cells_ = fresh;
    count_ = cells;
    committed_ = false;
    return true;
}

void CEmuSReverb::Memory::zero()
{
    // Committed pages stay: written zeros keep them resident for the audio thread. Others are
    // dropped and read as zero again; where the system will not drop them, write zeros.
    if (committed_ || ::madvise(cells_, sizeof(Cell) * count_, MADV_DONTNEED) != 0)
        std::fill_n(cells_, count_, Cell(0));
}

void CEmuSReverb::Memory::commit(bool written)
{
    if (committed_)
        return;
    // Every page resident now rather than at the program's first touch: fresh zero pages in
    // one call where the system offers it, else (or when the program wrote them) by writing
    // zeros, which the lines hold until the program writes them.
    if (written || !prefaultWritable(cells_, sizeof(Cell) * count_))
        std::fill_n(cells_, count_, Cell(0));
    committed_ = true;
}

CEmuSReverb::CEmuSReverb()
{
    bindRegisters(values_.data(), raw_.data(), kCoefficientCount, addressRegs_.data(), kAddressCount);
}

CEmuSReverb::~CEmuSReverb() = default;

void CEmuSReverb::commitMemory()
{
    if (memory_.committed())
        return;
    // Committing writes zeros: what the program wrote before is cleared, states with it.
    if (memoryWritten_)
        states_.fill(0.0);
    memory_.commit(memoryWritten_);
    memoryWritten_ = false;
}

bool CEmuSReverb::sizeMemory(uint32_t largestAddress)
{
    const uint32_t cells = largestAddress < uint32_t(kMemoryCells) ? std::bit_ceil(largestAddress + 1)
                                                                   : uint32_t(kMemoryCells);
    if (cells == memory_.cells())
        return true;
    const bool committed = memory_.committed();
    if (!memory_.resize(cells))
        return false;
    // Fresh zero pages: what the program wrote is gone, its states with it.
    states_.fill(0.0);
    memoryWritten_ = false;
    writePosition_ = int32_t(uint32_t(writePosition_) & (cells - 1));
    if (committed)
        memory_.commit(false);
    return true;
}

void CEmuSReverb::clearMemory()
{
    states_.fill(0.0);
    if (memoryWritten_)
        memory_.zero();
    memoryWritten_ = false;
}

bool CEmuSReverb::isFloatRegister(uint16_t) const
{
    return true;
}

int32_t CEmuSReverb::getMemorySize() const
{
    return int32_t(memory_.cells());
}

double CEmuSReverb::getCoefficient(int32_t i) const
{
    return values_[i >= 0 && i < kCoefficientCount ? size_t(i) : 0];
}

int16_t CEmuSReverb::getRawCoefficient(int32_t i) const
{
    return int16_t(raw_[i >= 0 && i < kCoefficientCount ? size_t(i) : 0]);
}

uint32_t CEmuSReverb::getAddress(int32_t i) const
{
    return addressRegs_[i >= 0 && i < kAddressCount ? size_t(i) : 0];
}

void CEmuSReverb::setWritePosition(int32_t position)
{
    writePosition_ = int32_t(uint32_t(position) & memory_.mask());
}

void CEmuSReverb::process(const double* in, double* out, int32_t frames)
{
    if (in == nullptr || out == nullptr || frames <= 0)
        return;
    if (sidesShareCells(addressRegs_.data(), memory_.mask()))
        processSerial(in, out, frames);
    else
        processPaired(in, out, frames);
}

void CEmuSReverb::processSerial(const double* in, double* out, int32_t frames)
{
    // Local copies for the block: nothing the program writes can alias them, so the
    // compiler keeps them out of the memory traffic of the delay lines.
    double c[kCoefficientCount];
    std::memcpy(c, values_.data(), sizeof c);
    uint32_t a[kAddressCount];
    std::memcpy(a, addressRegs_.data(), sizeof a);
    double s[24];
    std::memcpy(s, states_.data(), sizeof s);
    const uint32_t mask = memory_.mask();
    SideAccess<false> left { c, a, s, memory_.get(), mask, uint32_t(writePosition_) };
    SideAccess<true> right { c, a, s, memory_.get(), mask, uint32_t(writePosition_) };
    NoiseCursor noise { noiseStep_, noiseSequence_ };

    for (int32_t i = 0; i < frames; ++i) {
        const double nL = noise.next();
        const double nR = noise.next();
        double uL = 0.0, uR = 0.0;
        const double xL = input(left, in[2 * i], nL, uL);
        const double xR = input(right, in[2 * i + 1], nR, uR);
        diffusers(left, uL);
        diffusers(right, uR);
        const double dL = early(left);
        const double dR = early(right);
        const double jL = entry(left, dL);
        const double jR = entry(right, dR);
        const double oL = loop(left, dL, jL);
        const double oR = loop(right, dR, jR);
        out[2 * i] = output(left, xL, oL);
        out[2 * i + 1] = output(right, xR, oR);
        // 11. The origin moves down one cell per frame.
        left.w = right.w = (left.w - 1) & mask;
    }

    std::memcpy(states_.data(), s, sizeof s);
    writePosition_ = int32_t(left.w);
    noiseStep_ = noise.step;
    noiseSequence_ = noise.sequence;
    memoryWritten_ = true;
}

// Also built for processors with AVX, whose three-operand forms of the same operations save
// the register copies the two-operand ones need, and with AVX-512, whose 32 vector registers
// hold more of the block's coefficients and states (the results are the same: the build never
// fuses a multiply and an add); the loader picks.
// Not under the thread checker: its hooks in the picker run before the loader has bound them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v4", "avx", "default"), flatten))
#endif
void CEmuSReverb::processPaired(const double* in, double* out, int32_t frames)
{
    alignas(16) double c[3 * 2 * kCoefficientCount];
    for (size_t i = 0; i < size_t(kCoefficientCount); ++i) {
        for (size_t scale = 0; scale < 3; ++scale) {
            const double factor = double(1u << scale);
            c[2 * (scale * kCoefficientCount + i)] = factor * values_[i];
            c[2 * (scale * kCoefficientCount + i) + 1] = factor * values_[kRightCoefficient[i]];
        }
    }
    Pair s[24];
    for (size_t i = 0; i < 24; ++i)
        s[i] = loadPair(&states_[i], &states_[kRightState[i]]);
    uint64_t cells[kAddressCount];
    PairAccess both { c, s, cells };
    NoiseCursor noise { noiseStep_, noiseSequence_ };
    Cell* const mem = memory_.get();
    const uint32_t mask = memory_.mask();
    uint32_t w = uint32_t(writePosition_);

    for (int32_t done = 0; done < frames;) {
        // The cells of the run's first frame, and how long the run lasts before one wraps.
        uint32_t run = uint32_t(frames - done);
        for (size_t id = 0; id < size_t(kAddressCount); ++id) {
            const uint32_t l = (w + addressRegs_[id]) & mask;
            const uint32_t r = (w + addressRegs_[kRightCell[id]]) & mask;
            cells[id] = l | uint64_t(r) << 32;
            run = std::min({ run, l + 1, r + 1 });
        }
        const double* in2 = in + 2 * done;
        double* out2 = out + 2 * done;
        for (uint32_t i = 0; i < run; ++i) {
            both.base = reinterpret_cast<uintptr_t>(mem) - i * sizeof(Cell);
            // Each cell the program touches moves into a new cache line every 16 frames, and
            // with many instances the lines are long gone from the caches: ask for every
            // touched line kAhead frames early, a sixteenth of the cells each frame.
            const uintptr_t ahead = both.base - kAhead * sizeof(Cell);
            for (size_t k = i & 15u; k < kTouched.size(); k += 16) {
                const uint64_t cell = cells[kTouched[k]];
                __builtin_prefetch(reinterpret_cast<const void*>(ahead + uint32_t(cell) * sizeof(Cell)), 1);
                __builtin_prefetch(
                    reinterpret_cast<const void*>(ahead + uint32_t(cell >> 32) * sizeof(Cell)), 1);
            }
            const double nL = noise.next();
            const double nR = noise.next();
            const double pair[2] = { nL, nR };
            Pair u;
            const Pair x = input(both, loadAdjacent(in2 + 2 * i), loadAdjacent(pair), u);
            diffusers(both, u);
            const Pair d = early(both);
            const Pair j = entry(both, d);
            const Pair o = loop(both, d, j);
            storeAdjacent(output(both, x, o), out2 + 2 * i);
        }
        // 11. The origin moves down one cell per frame.
        w = (w - run) & mask;
        done += int32_t(run);
    }

    for (const IdRun& r : kStateRuns)
        for (int k = 0; k < r.count; ++k)
            storePair(s[r.left + k], &states_[size_t(r.left + k)], &states_[size_t(r.right + k)]);
    writePosition_ = int32_t(w);
    noiseStep_ = noise.step;
    noiseSequence_ = noise.sequence;
    memoryWritten_ = true;
}

} // namespace qb::reverb
