// A header outside the source folder, reached by a relative path.
#pragma once
