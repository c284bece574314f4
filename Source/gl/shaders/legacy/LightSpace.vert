// Shadow-map depth pass: the caster seen from the shadow-casting light.
attribute vec3 a_position;

uniform mat4 lightSpaceMatrix;
uniform mat4 modelMat;

void main()
{
    gl_Position = lightSpaceMatrix * modelMat * vec4(a_position, 1.0);
}
