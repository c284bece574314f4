#version 330 core
// Shadow-map pass: no colour, only the rasterised depth is stored.

void main()
{
}
