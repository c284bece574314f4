// Plain transform: the vertex goes through the element's model-view-projection matrix.
attribute vec3 a_position;

uniform mat4 modelviewprojectionMat;

void main()
{
    gl_Position = modelviewprojectionMat * vec4(a_position, 1.0);
}
