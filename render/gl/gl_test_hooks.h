// Seams for tests that stand for a driver the test machine does not have: a version read
// that reports another OpenGL version (a context below 3.3 cannot be made at all here).
#pragma once

namespace zelkor::gl {

using VersionReader = void (*)(int& major, int& minor);
// Null restores the driver's own GL_MAJOR_VERSION and GL_MINOR_VERSION.
void set_version_reader(VersionReader reader);

}  // namespace zelkor::gl
