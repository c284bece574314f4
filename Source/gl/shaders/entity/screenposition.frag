#version 330 core
// The quad position as colour: red grows to the right, green to the top.

in vec3 vPosition;

out vec4 FragColor;

void main()
{
    FragColor = vec4(vPosition.x, vPosition.y, 0.0, 1.0);
}
