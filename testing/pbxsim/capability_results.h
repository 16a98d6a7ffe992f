#pragma once
// The answers of the simulated PBX to the capability queries that a provider sends at start-up:
// getLogicalDeviceInformation (201), getPhysicalDeviceInformation (202) and
// getSwitchingFunctionCapabilities (203). Each result is fully populated: every optional
// element present, every capability list with every service and event, every parameter bit
// set, as a switch that supports everything reports itself.
#include <cstdint>
#include <optional>

#include "testing/pbxsim/block.h"

namespace pbxsim {

// The result value (the ROSE result's contents after the operation value) of the operation.
Bytes SwitchingFunctionCapsResult();
Bytes LogicalDeviceInformationResult();
Bytes PhysicalDeviceInformationResult();

// The whole ROSE result message (A2 ...) of the operation for the invoke ID; nothing for an
// operation other than 201, 202 and 203.
std::optional<Bytes> CapabilityResultMessage(int32_t operation, int32_t invoke_id);

// The answer to a received message when it is a ROSE invoke of 201, 202 or 203.
std::optional<Bytes> CapabilityReplyTo(const Bytes& message);

}  // namespace pbxsim
