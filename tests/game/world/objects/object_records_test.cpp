// Every level object class's record as the sample level holds it: read whole it is consumed exactly; cut
// short anywhere it is a data fault naming the file, read nothing past its end and left the object
// destroyable.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/data/data_fault_control.h"
#include "game/framework/framework_control.h"
#include "game/render/light.h"
#include "game/world/objects/object_support.h"
#include "game/world/entity_types.h"
#include "platform/quor/log_control.h"
#include "tests/game/world/objects/object_world.h"

namespace object_test {
namespace {

class ObjectRecordsTest : public ObjectWorldTest {};

TEST_F(ObjectRecordsTest, EveryRecordReadsWholeAndEveryCutIsAFault) {
  const auto objects = object_files::SampleObjects([this](const std::string& name) { return Id(name.c_str()); });
  std::map<uint32_t, bool> seen;
  for (const level_files::Object& object : objects) {
    // Looking up a new type inserts false, so the first record of each type is tested and later
    // ones of the same type are skipped.
    if (seen[object.type]) continue;
    seen[object.type] = true;
    SCOPED_TRACE(object.type);
    EntityFactory factory = FindEntityType(static_cast<int32_t>(object.type));
    // Stops the test here, because the factory is called right below and a null one would crash.
    ASSERT_NE(factory, nullptr);
    data_fault_control::ResetFaults();
    {
      Entity* whole = factory(static_cast<int32_t>(object.type), world_.get());
      MemoryStream stream(kStreamRead, static_cast<int>(object.record.size()), object.record.data());
      EXPECT_TRUE(whole->Read(stream));
      EXPECT_EQ(stream.Tell(), static_cast<int>(object.record.size()));
      whole->Destroy(1);
    }
    EXPECT_EQ(data_fault_control::FaultCount(), 0);
    // Runs from an empty record to one that lacks only its last byte; the full length is the case
    // above.
    for (size_t cut = 0; cut < object.record.size(); ++cut) {
      // A copy of just the bytes before the cut, so that reading past it is caught.
      const Bytes part(object.record.begin(), object.record.begin() + static_cast<std::ptrdiff_t>(cut));
      Entity* entity = factory(static_cast<int32_t>(object.type), world_.get());
      MemoryStream stream(kStreamRead, static_cast<int>(part.size()), part.data());
      // The fault message takes its file name from the stream, and the check below looks for it.
      stream.set_source_name("objects.obj");
      data_fault_control::ResetFaults();
      EXPECT_FALSE(entity->Read(stream)) << cut;
      // Exactly one: a reader that carried on after the first short read and reported again would
      // fail here.
      EXPECT_EQ(data_fault_control::FaultCount(), 1) << cut;
      // Searching backwards from position 0 can match only at the start, so a result of 0 means
      // the message begins with the file name.
      EXPECT_EQ(data_fault_control::LastFault().rfind("objects.obj: ", 0), 0u) << data_fault_control::LastFault();
      entity->Destroy(1);
    }
  }
  // Guards the sample itself: if a type dropped out of it, the loop would pass without testing
  // that type.
  EXPECT_EQ(seen.size(), 18u);
}

TEST_F(ObjectRecordsTest, ALightThatFindsNoMemoryIsLeftOutAndTheRecordReadsOnPastIt) {
  Entity owner(0, world_.get());
  owner.name = new char[5]{'l', 'a', 'm', 'p', '\0'};
  constexpr uint32_t kNext = 0xC0FFEE;
  // A point light, and a spot light with its three words of direction.
  for (uint32_t type : {1u, 2u}) {
    SCOPED_TRACE(type);
    Bytes record = object_files::LightRecordBytes(kUnit, 2 * kUnit, 0);
    record[0] = static_cast<uint8_t>(type);
    if (type == 2) {
      for (int32_t v : {0, -kUnit, 0}) object_files::PutSigned(record, v);
    }
    // Measured before the marker word is appended, so it is the offset at which the light's reader
    // has to stop.
    const int light_bytes = static_cast<int>(record.size());
    object_files::PutWord(record, kNext);
    for (bool memory : {false, true}) {
      SCOPED_TRACE(memory ? "with memory" : "without memory");
      data_fault_control::ResetFaults();
      MemoryStream stream(kStreamRead, static_cast<int>(record.size()), record.data());
      Light* light = nullptr;
      // A second argument of 1 makes the light's allocation fail, and 0 leaves it alone. The call
      // after the read switches failures off again, so that nothing later in the test is hit.
      framework_control::FailGameAllocations(0, memory ? 0 : 1);
      quor::log::control::BeginCapture();
      EXPECT_TRUE(ReadObjectLight(stream, owner, &light));
      quor::log::control::EndCapture();
      framework_control::FailGameAllocations(0, 0);
      EXPECT_EQ(quor::log::control::Captured("\"lamp\": no memory for its light"), !memory);
      EXPECT_EQ(data_fault_control::FaultCount(), 0) << "no memory is no fault of the file";
      EXPECT_EQ(light != nullptr, memory);
      if (light != nullptr) {
        EXPECT_FLOAT_EQ(light->position.x, 1.0f);
        EXPECT_FLOAT_EQ(light->position.y, 2.0f);
      }
      // The round without memory passes null here, so dropping a light has to accept that.
      DropObjectLight(light);
      // The position is checked before the marker is read, since that read moves it; both rounds
      // must consume the same bytes.
      EXPECT_EQ(stream.Tell(), light_bytes);
      EXPECT_EQ(ReadU32(stream), kNext);
    }
  }
}

}  // namespace
}  // namespace object_test
