// Flat gray.
void main()
{
    gl_FragColor = vec4(0.4, 0.4, 0.4, 1.0);
}
