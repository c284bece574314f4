// The position is already in clip space; the vertex normal carries the colour.
attribute vec3 a_position;
attribute vec3 a_normal;

varying vec3 v_color;

void main()
{
    v_color = a_normal;
    gl_Position = vec4(a_position, 1.0);
}
