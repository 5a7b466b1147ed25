#pragma once
// Continuous motion of atoms between events. The routines are members of TAtomHandler (declared in
// atom_handler.h, defined in atom_motion.cpp); this header holds what the trip planners leave behind.

#include <cstdint>

namespace kq {

// Set by the trip planners TravelTo and MovingTo: 1 when a phase was planned (plan again when its
// time has passed), 2 when the atom has arrived or the plan is final. Read by TravelEventCode.
extern std::int32_t gTravelEventCode;

// What a trip planner returns when it cannot plan because the maximum speed is 0.
inline constexpr double kNoTravelPlan = 1e41;

// Language texts of the trip planners.
inline constexpr int kTextTravelNoMaxSpeed = 1401;
inline constexpr int kTextMovingNoDirection = 1402;
inline constexpr int kTextMovingNoMaxSpeed = 1403;

} // namespace kq
