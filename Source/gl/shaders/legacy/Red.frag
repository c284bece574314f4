// Flat red.
void main()
{
    gl_FragColor = vec4(1.0, 0.3, 0.3, 1.0);
}
