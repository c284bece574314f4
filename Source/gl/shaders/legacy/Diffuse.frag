// Flat material diffuse colour (column 0 of the material matrix; alpha is the opacity).
uniform mat4 materialDataMat;

void main()
{
    gl_FragColor = materialDataMat[0];
}
