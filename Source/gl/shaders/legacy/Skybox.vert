// Full-screen quad on the far plane; the clip-space corner is handed on so the
// fragment stage can turn it back into a view direction.
attribute vec3 a_position;

varying vec2 v_screen;

void main()
{
    v_screen = a_position.xy;
    gl_Position = vec4(a_position, 1.0).xyww;
}
