// Transformed position; the untransformed vertex normal becomes the colour.
attribute vec3 a_position;
attribute vec3 a_normal;

uniform mat4 modelviewprojectionMat;

varying vec3 v_color;

void main()
{
    v_color = a_normal;
    gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
}
