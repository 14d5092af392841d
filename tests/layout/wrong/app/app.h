// The program side of the fixture.
#pragma once
