// std140 block "camera", binding point 0, 144 bytes, written by the camera code.
//   offset   0  mat4 projection
//   offset  64  mat4 view
//   offset 128  vec3 viewposition (eye position, 4 padding bytes follow)
// The instance name keeps the members apart from the plain "view" and
// "projection" uniforms that some stages declare instead.
layout(std140) uniform camera
{
    mat4 projection;
    mat4 view;
    vec3 viewposition;
} Camera;
