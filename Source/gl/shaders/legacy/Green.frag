// Flat green.
void main()
{
    gl_FragColor = vec4(0.3, 1.0, 0.3, 1.0);
}
