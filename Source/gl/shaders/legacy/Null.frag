// Writes no colour: the program only rasterises (depth and stencil work).
void main()
{
}
