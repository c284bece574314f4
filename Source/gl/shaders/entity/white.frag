#version 330 core
// Opaque white.

out vec4 FragColor;

void main()
{
    FragColor = vec4(1.0);
}
