// Device ids near the top of the range: the state device's id (0xFFFF) is never handed to a
// module's device, whatever is requested and however high the ids already given reach.
#include "consolefixture.h"

using namespace console;
using namespace testsupport;

TEST_F(ConsoleTest, DeviceIdsNeverReachTheStateDevicesId)
{
    const struct
    {
        int requested;
        UInt32 expected;
    } cases[] = {
        { 0xFFFE, 0xFFFE }, // the highest id a module's device can have
        { -1, 0 }, // one above it is the state device's: the lowest free id instead
        { -1, 1 }, { 0xFFFF, 2 }, // the state device's own id, asked for
        { 3, 3 }, // free, though below the highest
        { 70000, 4 }, // beyond the range
        { -7, 5 }, // no valid id
    };
    for (const auto& c : cases)
        EXPECT_EQ(createDevice(c.requested), c.expected) << "requested " << c.requested;
}
