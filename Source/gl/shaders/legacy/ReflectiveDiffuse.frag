// Per-vertex lit colour mixed half and half with the environment reflection.
uniform samplerCube textureChannel10;

varying vec4 v_color;
varying vec3 v_reflect;

void main()
{
    vec3 reflection = textureCube(textureChannel10, v_reflect).rgb;
    gl_FragColor = vec4(mix(v_color.rgb, reflection, 0.5), v_color.a);
}
