#pragma once
// What the world's faced-object query asks of a type-16 object: the trigger switch answers whether it is
// a closed plate and whether its target is engaged. A type-16 entity without these answers is never found.

#include <cstdint>

class PlateSwitch {
 public:
  virtual ~PlateSwitch() = default;
  virtual uint8_t IsClosedPlate() = 0;
  virtual uint8_t IsTargetEngaged() = 0;
};
