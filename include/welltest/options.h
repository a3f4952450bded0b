// Options of a simulation, for the entries that take them
// (singlePhaseSolverNgmeshWithOptions, singlePhaseGasSolverNgmeshWithOptions
// in welltest.h). Every field's default is the behaviour of the plain
// entries, so a default-constructed SolverOptions changes nothing.
#pragma once

#include <cstddef>

namespace welltest {

// How the linear system of every time step is solved.
enum class LinearSolver : int {
    // SuperLU's dgssv with its default options: a fresh ordering and a full LU
    // factorisation at every step. The reference; the plain entries use it.
    exactLU = 0,
    // The same system in its symmetric positive-definite form: the rows
    // that hold only a diagonal (the constant-pressure nodes) are known
    // values and their columns move to the right-hand side. CHOLMOD orders
    // it once per run (AMD below 20000 nodes, METIS from there on) and
    // factorises it (supernodal Cholesky); the steps around, whose systems
    // differ only through Δt, reuse the factorisation as the preconditioner
    // of conjugate gradients, started from the pressures carried on along
    // the last steps. A factorisation is made of the system of a step some
    // way ahead in the schedule, so that it serves the steps before that one
    // as well as those after it, and a step that needs more than 6
    // iterations has the next one factorise afresh. Well pressures agree
    // with exactLU within 1e-10 relative (measured: 1e-11 and below).
    //
    // Every step checks the form. A system that is not symmetric (a
    // constant-pressure node that a fracture or conductive segment reaches
    // keeps the feature's terms on top of its fixed row) or not positive
    // definite (a clockwise triangle) is solved by exactLU from that step on,
    // with one line; RunReport::solverUsed then says exactLU. A step that
    // dgssv would fail (a node of no triangle, a coefficient that is not a
    // number) is never factorised here: it goes to exactLU and is reported
    // exactly as there, keeping the previous pressures.
    //
    // About 14 to 16 times cheaper per step than exactLU at 20000 and 55000
    // nodes, 11 times at 5000 (README, "Speed"). The shared blocks hold the same
    // system, right-hand side and solution as with exactLU.
    cholesky = 1,
};

// How the storage (time-derivative) terms are discretised.
enum class TimeScheme : int {
    // First order; the plain entries use it.
    backwardEuler = 0,
    // Variable-step BDF2, second order: with ω = Δtₙ₊₁/Δtₙ,
    //   (K + α₀(M + W)/Δt) pⁿ⁺¹ = ((M + W)/Δt)(α₁ pⁿ − α₂ pⁿ⁻¹) − q,
    //   α₀ = (1 + 2ω)/(1 + ω), α₁ = 1 + ω, α₂ = ω²/(1 + ω),
    // every capacity and storage term alike (triangles, wells, fractures and
    // segments). Backward-Euler steps: the first, the first after a change
    // of flow period of any well (a step that begins at a period end), one
    // after a failed solve, and one longer than 1.87 times the step before
    // (the ratio up to which variable-step BDF2 is proven stable; the
    // schedule grows by 1.12 a step at 20 nodes per decade, 1.58 at 5).
    // Constant-pressure nodes keep their value exactly. The shared blocks
    // hold the system so solved. Halving the steps divides the error by
    // about 4 (backward Euler: 2).
    bdf2 = 1,
};

// How long the time steps are.
enum class TimeSteps : int {
    // One step from each time node of the schedule to the next: the plain
    // entries.
    schedule = 0,
    // Steps chosen by an estimate of their local error (TimeScheme::bdf2
    // only): the step's solution against the quadratic extrapolated from the
    // three levels before it, which gives the third derivative the BDF2
    // error goes with, relative to the largest change of pressure over the
    // step (so relative to the log-log derivative); the next step is the one that would meet
    // SolverOptions::stepTolerance, on a ladder of lengths √2 apart (at most
    // one rung up a step, so that runs of equal steps reuse the fast solve's
    // factor exactly), and a step over twice the tolerance is taken again
    // shorter. Steps end exactly on every change of rate and on the last
    // time; the other time nodes of the schedule are reported from the
    // quadratic through the step's level and the two before it (the
    // polynomial BDF2 collocates), so the reported times are the schedule's
    // whatever the steps. Not with a rate-dependent skin (refused with one
    // line). src/fem/StepControl.h has the equations.
    adaptive = 1,
};

// Which values the unit-conversion constants of the well terms and of the
// diffusivity take (welltest/unit_constants.h derives both sets).
enum class UnitConstants : int {
    // The stored decimals of the plain entries: 1.866, 24 × 1.866 = 44.784,
    // 281.46, the gas rate constant 0.0013 and the 2π multiples of the
    // first, second and fourth. 0.0013 is 0.75 % above the value it
    // rounds, 1.866 0.026 % below its own.
    stored = 0,
    // The values the unit definitions give (mD = 10⁻¹⁰/101325 m², m³/d,
    // mPa·s, MPa, h): 1.8664785, 44.795485, 281.45833 (= 2π · 24 · 1.8664785,
    // so that the well's storage and the reservoir's agree exactly),
    // 0.00129027 and their 2π multiples.
    exact = 1,
};

// How the triangles around a vertical well are integrated.
enum class NearWellElements : int {
    // Linear in x and y: the plain entries' elements. Around a well the
    // pressure goes as ln r, which they interpolate with an error of about
    // (h/r)²/12 per element (h the element size); with the program's rings
    // (h ≈ r/10) the conductance comes out some 0.2 % high, and the
    // polygonal wellbore is 0.04 % (64 sides) shorter than the circle.
    linear = 0,
    // Linear in (ln ρ, θ), the polar coordinates about the nearest vertical
    // well's centre (of the wells with a nonzero rate in some period), for
    // every triangle whose size is under a third of its distance from that
    // centre, within a third of the way to the nearest other well (the
    // others stay linear in x and y; src/fem/LogPolarElements.h): the map
    // is conformal, so the conduction terms keep their form and ln r is
    // reproduced exactly; the capacity terms carry the map's Jacobian ρ², and
    // the wellbore is its circle (its edges arcs of r Δθ). Isotropic media
    // only (an anisotropic run keeps linear elements). Same nodes, same
    // sparsity.
    logPolar = 1,
};

// The largest mesh a run takes.
enum class MeshCapacity : int {
    // 59999 nodes and 119999 elements: the plain entries' capacity.
    plain = 0,
    // Up to kLargeMeshNodes nodes and kLargeMeshElements elements. Measured
    // at 500 000 nodes (bench/large-model.sh); memory then grows linearly
    // with the nodes when the fields are not all kept (FieldTimes).
    large = 1,
};
inline constexpr int kLargeMeshNodes = 1000000;
inline constexpr int kLargeMeshElements = 2000000;

// Which time nodes come back with the pressure of every node
// (TimeSlice::pressures). Every time node still gets its slice and its time,
// and every well its whole history.
enum class FieldTimes : int {
    // All of them: the plain entries. The run holds NP × (time nodes)
    // pressures, 8 bytes each, to its end.
    all = 0,
    // None: every slice's pressures are empty. The run keeps the last four
    // levels the stepping reads and, of the others, only the pressures at
    // the wells' production nodes, so its memory is linear in the nodes.
    // Well histories are those of `all` to the last bit.
    none = 1,
    // Time node 0 and those at or after SolverOptions::fieldsFromTime; the
    // others as with `none`.
    fromTime = 2,
    // Time node 0 and the nodes whose times are those of
    // SolverOptions::fieldTimeList (to 1e-9 of the time); the others as with
    // `none`. For a caller that wants a few chosen fields and no more.
    listed = 3,
};

// What a run reports back when SolverOptions::report points somewhere.
struct RunReport {
    int nodeCount = 0;
    int entryCount = 0;          // stored coefficients (nnz)
    int timeNodeCount = 0;       // of the schedule
    int stepsComputed = 0;       // time steps actually computed
    bool cancelled = false;      // stopped early through SolverOptions::cancel
    bool lockTimedOut = false;   // refused: the run lock stayed taken past lockTimeoutSeconds
    int failedSolves = 0;        // steps that kept the previous pressures
    LinearSolver solverUsed = LinearSolver::exactLU;
    TimeScheme timeScheme = TimeScheme::backwardEuler;
    int threads = 1;             // threads BLAS and the factorisation were allowed
    const char* blas = "";       // the BLAS behind libblas.so.3 as it names itself (text of the process's lifetime)
    int factorisations = 0;      // numeric factorisations performed
    int iterations = 0;          // conjugate-gradient iterations of the fast solve, all steps together
    double setupSeconds = 0.0;   // adjacency, blocks, ordering and analysis
    double assemblySeconds = 0.0;
    double solveSeconds = 0.0;   // factorisations and solves
    double otherSeconds = 0.0;   // the rest of the steps: packing and copies
    // With FieldTimes other than all, the first node pressure that is not a
    // finite number, in time order (the engine's variable, before a gas
    // run's conversion back to pressure): its node (from 1; 0: none) and
    // time (h). With FieldTimes::all the slices hold every value instead.
    int nonFiniteNode = 0;
    double nonFiniteTime = 0.0;
    // How the steps were chosen, and (TimeSteps::adaptive) the steps taken
    // again shorter, which stepsComputed does not count.
    TimeSteps timeSteps = TimeSteps::schedule;
    int rejectedSteps = 0;
};

// Receives every line the library writes (without its line end), in place of
// standard output. Lines in Chinese are GBK bytes, as on standard output.
using LineSink = void (*)(void* context, const char* line, std::size_t length);

// ---- Double porosity --------------------------------------------------
// A fissured rock: the fissures carry the flow to the wells, the matrix
// blocks between them only store fluid and feed it to the fissures. With ω
// the fissures' share of the storage and λ the interporosity flow
// coefficient (Warren and Root), per unit area of the sub-domain,
//
//     ω (s_d/η) ∂p_f/∂t − ∇·(k_d Λ ∇p_f) = −(flow from the matrix),
//
// and the matrix, in one of three forms:
//   pseudoSteady  (1 − ω)(s_d/η) ∂p_m/∂t = (k_d λ / r²)(p_f − p_m)
//   slabs         transient flow across slabs, the matrix's diffusivity
//                 λ/3 (k_d/r²) in the slab's half-thickness taken as 1
//   spheres       transient flow into spheres, radial diffusivity λ/15 (k_d/r²)
// r being DoublePorositySettings::lambdaRadius. The matrix is solved at
// every node inside the time step and eliminated from the system, which
// keeps its size, its pattern and its symmetric positive-definite form.
enum class MatrixShape : int { pseudoSteady = 0, slabs = 1, spheres = 2 };

struct DoublePorosity {
    double omega = 1.0;   // storativity ratio, 0 < ω ≤ 1; 1: single porosity
    double lambda = 0.0;  // interporosity flow coefficient, > 0 when ω < 1
    MatrixShape shape = MatrixShape::pseudoSteady;
};

struct DoublePorositySettings {
    // Per sub-domain d (the main reservoir, the zones, then the barriers) at
    // d − 1; sub-domains past `count` are single porosity. Null: none.
    const DoublePorosity* subdomains = nullptr;
    int count = 0;
    // The length λ refers to (m); 0: the radius of the first well of type
    // 0 or 1 (or 0.1 m without one).
    double lambdaRadius = 0.0;
};
// ---- end of double porosity -------------------------------------------

// ---- Changing wellbore storage -------------------------------------------
// Phase redistribution in the wellbore (Fair; Hegeman, Hallford and
// Joseph): the storage acts on the well pressure plus a redistribution
// pressure P(t) that builds up after every change of rate,
//
//     W d(p_w + P)/dt + (sand-face flow) = −q,
//     P(t) = Σ_k sign(q_k − q_{k−1}) C_φ g((t − T_k)/α),
//
// g(x) = 1 − e^(−x) (exponential) or erf(x) (errorFunction), T_k the start
// of period k: a drawdown's wellbore pressure is pulled down by up to C_φ,
// a build-up's pushed up (the hump above the unit slope).
enum class StorageChange : int { none = 0, exponential = 1, errorFunction = 2 };

struct ChangingStorage {
    StorageChange form = StorageChange::none;
    double pressure = 0.0;  // C_φ, MPa (of the pressure the engine solves for), ≥ 0
    double time = 0.0;      // α, h, > 0
};

struct ChangingStorageSettings {
    const ChangingStorage* wells = nullptr;  // per well; wells past `count`: constant storage
    int count = 0;
};
// ---- end of changing wellbore storage ----------------------------------

// ---- Rate-dependent (non-Darcy) skin ---------------------------------
// Turbulence near the well adds a skin that grows with the rate through
// the sand face, S' = S + D |q_sf|. Its pressure drop lies between the
// sand face (the well's nodes) and the wellbore, where the storage acts:
//
//     p_w = p_sf − a D q_sf |q_sf|,   a = 1.866 μ B/(k h) (the run's constant),
//     q_sf = q + (storage) dp_w/dt,
//
// so the storage acts on p_sf − Δ, Δ = a D q_sf|q_sf|, and the well's
// history reports p_w (the field's nodes keep the sand-face pressure). Each
// step is solved implicitly in Δ: a second solve of the same matrix with a
// second trial drop, and the exact combination of the two
// (src/fem/NonDarcySkin.h); without storage q_sf = q and Δ is exact per
// flow period. A run with D > 0 costs up to two solves a step. Vertical
// wells (type 0), one well a run; k is the reservoir's permeability. The
// gas entry takes D per standard m³/d and the drop in pseudo-pressure,
// Δm = (0.0013 T/(k h)) D q|q| (T in K, the gas rate term's constant), the
// wellbore's pressure that of m(p_sf) − Δm.
struct RateDependentSkin {
    double coefficient = 0.0;  // D, 1/(m³/d), ≥ 0; 0: the skin does not depend on the rate
};

struct RateDependentSkinSettings {
    const RateDependentSkin* wells = nullptr;  // per well; wells past `count`: D = 0
    int count = 0;
};
// ---- end of rate-dependent skin ----------------------------------------

// ---- Faults as lines ---------------------------------------------------
// A fault of zero width is an internal line of the mesh whose nodes the
// caller has split: the triangles on each side use their own copy of every
// node on it (the copies at the same place), so no flow crosses it. A leaky
// fault couples each pair of copies through an interface conductance c,
//
//     K_aa += c,  K_bb += c,  K_ab = K_ba −= c,
//
// in the units of the triangles' conduction terms (those of a reservoir of
// the run's permeability, thickness and viscosity): c = (k_f / k)(ℓ / w)
// for a fault of permeability k_f and thickness w, ℓ the length of fault
// the pair stands for. Symmetric and non-negative, so the system keeps its
// symmetric positive-definite form. A pair at a constant-pressure node adds
// nothing to that node's row (its value is fixed) and keeps its term in the
// other's.
struct FaultCouplingSettings {
    const int* nodes = nullptr;          // 2 × count node numbers of the mesh, from 1: pair i at 2i, 2i + 1
    const double* conductances = nullptr;  // count values, ≥ 0 and finite
    int count = 0;
};
// ---- end of faults as lines --------------------------------------------

// TimeSteps::adaptive's tolerance unless the caller gives one: measured on
// the validation cases (docs/time-steps.md), the storage humps within 0.1 %
// of Δp and 0.4 % of the derivative at a quarter fewer steps than 50 a
// decade; radial flow then takes about 45 steps a decade.
inline constexpr double kDefaultStepTolerance = 3e-3;

struct SolverOptions {
    LinearSolver solver = LinearSolver::exactLU;
    TimeScheme timeScheme = TimeScheme::backwardEuler;

    // Threads the solve may use; 0 means every core. OpenBLAS's pool (found
    // at run time, so another BLAS behind libblas.so.3 works too, unsized)
    // and CHOLMOD's OpenMP threads are held to this number for the run and
    // set back afterwards. Measured, more threads do not pay at these sizes
    // (the factorisations are too small): 1 is the default.
    int threads = 1;

    // Names of the five shared-memory blocks and of the run lock. Null or
    // empty: the documented names ("/MYSHARE_XA" …, lock "/MYSHARE_LOCK"),
    // and runs wait for each other. Otherwise a private set: each name gets
    // "." and this text appended ("/MYSHARE_XA.batch-3"), and only runs of
    // the same set wait for each other, so runs with distinct sets go side
    // by side. Letters, digits, '-' and '_' only, at most 64 of them; any
    // other text is refused with one line and the run computes nothing.
    const char* blockSet = nullptr;

    // How long a run waits for the run lock, in seconds; negative: as long
    // as it takes. A run that gives up computes nothing, writes one line and
    // sets RunReport::lockTimedOut.
    double lockTimeoutSeconds = -1.0;

    // Polled before every time step (through std::atomic_ref, so another
    // thread or a signal handler may set it): nonzero stops the run. The
    // blocks are released, and the results hold the time nodes computed so
    // far; RunReport::cancelled is set.
    const int* cancel = nullptr;

    // Where the library's lines go; null: standard output.
    LineSink lineSink = nullptr;
    void* lineSinkContext = nullptr;

    // Unit-conversion constants: the stored decimals or the derived values.
    UnitConstants unitConstants = UnitConstants::stored;

    // Triangles around vertical wells: linear in x, y or in ln r, θ.
    NearWellElements nearWellElements = NearWellElements::linear;

    // Filled at the end of the run when not null.
    RunReport* report = nullptr;

    // Fissured sub-domains (see DoublePorosity); none by default. A record
    // out of range (ω outside (0, 1], λ not positive and finite where ω < 1)
    // is refused with one line and the run computes nothing.
    DoublePorositySettings doublePorosity;

    // Wells whose storage changes (see ChangingStorage); none by default. A
    // record out of range (C_φ negative or not finite, α not positive) is
    // refused with one line and the run computes nothing.
    ChangingStorageSettings changingStorage;

    // Wells whose skin grows with the rate (see RateDependentSkin); none by
    // default. D negative or not finite, D > 0 on a well that is not
    // vertical or on more than one well, is refused with one line and the
    // run computes nothing.
    RateDependentSkinSettings rateDependentSkin;

    // Pairs of split fault nodes and their conductances (see
    // FaultCouplingSettings); none by default. A pair out of range (a node
    // outside 1 … NP, the two the same, a conductance negative or not
    // finite) is refused with one line and the run computes nothing.
    FaultCouplingSettings faultCouplings;

    // The largest mesh taken (see MeshCapacity); a larger one is refused
    // with one line, as by the plain entries.
    MeshCapacity meshCapacity = MeshCapacity::plain;

    // Which time nodes keep their pressure field (see FieldTimes), and the
    // first time (h) of FieldTimes::fromTime.
    FieldTimes fieldTimes = FieldTimes::all;
    double fieldsFromTime = 0.0;
    // The times (h) of FieldTimes::listed, fieldTimeCount of them; read
    // during the call only.
    const double* fieldTimeList = nullptr;
    int fieldTimeCount = 0;

    // How long the steps are (see TimeSteps), and the relative local error
    // per step that TimeSteps::adaptive holds them to (0 < tolerance < 0.1).
    TimeSteps timeSteps = TimeSteps::schedule;
    double stepTolerance = kDefaultStepTolerance;
};

}  // namespace welltest
